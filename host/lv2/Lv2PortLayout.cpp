#include "host/lv2/Lv2PortLayout.h"

namespace lv2 {

namespace {

// A channel's number is its place among all channels of its direction in the
// description's bus order, whatever order the ports take.
int FirstChannelOf(plug::Table<plug::BusDescription> buses, int bus) {
  int channel = 0;
  for (int b = 0; b < bus; ++b) channel += buses[b].channels.size();
  return channel;
}

}  // namespace

Lv2PortLayout::Lv2PortLayout(const plug::PluginDescription& description)
    : control_count_(static_cast<std::uint32_t>(description.parameters.size())) {
  AddDirection(description.inputs, true);
  AddDirection(description.outputs, false);
  meter_count_ = static_cast<std::uint32_t>(description.meters.size());
}

void Lv2PortLayout::AddDirection(plug::Table<plug::BusDescription> buses, bool input) {
  for (const plug::BusRole role : {plug::BusRole::kMain, plug::BusRole::kAuxiliary}) {
    for (int b = 0; b < buses.size(); ++b) {
      if (buses[b].role != role) continue;
      const int first = FirstChannelOf(buses, b);
      for (int c = 0; c < buses[b].channels.size(); ++c) {
        // The next index: the meters come after every audio port.
        audio_.push_back({FirstMeterPort(), input, first + c, &buses[b], c});
      }
    }
  }
  (input ? input_channels_ : output_channels_) = plug::ChannelCount(buses);
}

const Lv2PortLayout::AudioPort* Lv2PortLayout::AudioPortAt(std::uint32_t index) const {
  if (index < control_count_ || index >= FirstMeterPort()) return nullptr;
  return &audio_[index - control_count_];
}

}  // namespace lv2
