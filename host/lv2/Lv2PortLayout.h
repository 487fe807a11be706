#pragma once

#include <cstdint>
#include <vector>

#include "framework/plug/PluginDescription.h"

namespace lv2 {

// The ports of one plug-in, read from its description alone. Hosts store the
// port symbols (and many the indices) in sessions, so this order never changes:
//   0 .. N-1  the parameters as control inputs, in parameter order;
//   then      the audio inputs, then the audio outputs, each direction bus by
//             bus with the main buses first, a bus's channels in order;
//   then      the meters as control outputs, in the description's order (added
//             in a later minor version, after every earlier port);
//   last      the free-wheeling port (lv2:freeWheeling, a control input the host
//             sets to 1 while it renders faster than real time; added later still).
// Constant after construction: any thread.
class Lv2PortLayout {
 public:
  // The free-wheeling port's symbol: the framework's, the same in every plug-in.
  static constexpr const char* kFreeWheelingSymbol = "free_wheeling";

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
  std::uint32_t PortCount() const { return FreeWheelingPort() + 1; }
  std::uint32_t MeterCount() const { return meter_count_; }
  // The first meter's port.
  std::uint32_t FirstMeterPort() const { return control_count_ + static_cast<std::uint32_t>(audio_.size()); }
  // The meter (its place in the description's list) of port `index`, or -1.
  int MeterAt(std::uint32_t index) const {
    return index >= FirstMeterPort() && index < FreeWheelingPort() ? static_cast<int>(index - FirstMeterPort()) : -1;
  }
  // The port that tells whether the host free-wheels (renders offline).
  std::uint32_t FreeWheelingPort() const { return FirstMeterPort() + meter_count_; }
  int InputChannelCount() const { return input_channels_; }
  int OutputChannelCount() const { return output_channels_; }
  // In port order.
  const std::vector<AudioPort>& AudioPorts() const { return audio_; }
  // The audio port at `index`, or null for a control port or no port at all.
  const AudioPort* AudioPortAt(std::uint32_t index) const;

 private:
  void AddDirection(plug::Table<plug::BusDescription> buses, bool input);

  std::uint32_t control_count_;
  std::uint32_t meter_count_ = 0;
  int input_channels_ = 0;
  int output_channels_ = 0;
  std::vector<AudioPort> audio_;
};

}  // namespace lv2
