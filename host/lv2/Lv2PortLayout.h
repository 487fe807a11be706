#pragma once

#include <cstdint>
#include <vector>

#include "framework/plug/PluginDescription.h"

namespace lv2 {

// The ports of one plug-in, read from its description alone. Hosts store the
// port symbols (and many the indices) in sessions, so this order never changes:
//   0 .. N-1  the parameters as control inputs, in parameter order;
//   then      the audio inputs, then the audio outputs, each direction bus by
//             bus with the main buses first, a bus's channels in order.
// Constant after construction: any thread.
class Lv2PortLayout {
 public:
  struct AudioPort {
    std::uint32_t index;  // the LV2 port index
    bool input;
    int channel;  // the processing entries' channel number in this direction
    const plug::BusDescription* bus;
    int channel_in_bus;  // 0 .. bus->channels.size() - 1
    const plug::ChannelDescription& Channel() const { return bus->channels[channel_in_bus]; }
  };

  explicit Lv2PortLayout(const plug::PluginDescription& description);

  std::uint32_t ControlCount() const { return control_count_; }
  std::uint32_t PortCount() const {
    return control_count_ + static_cast<std::uint32_t>(audio_.size());
  }
  int InputChannelCount() const { return input_channels_; }
  int OutputChannelCount() const { return output_channels_; }
  // In port order.
  const std::vector<AudioPort>& AudioPorts() const { return audio_; }
  // The audio port at `index`, or null for a control port or no port at all.
  const AudioPort* AudioPortAt(std::uint32_t index) const;

 private:
  void AddDirection(plug::Table<plug::BusDescription> buses, bool input);

  std::uint32_t control_count_;
  int input_channels_ = 0;
  int output_channels_ = 0;
  std::vector<AudioPort> audio_;
};

}  // namespace lv2
