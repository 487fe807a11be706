#pragma once

// The checks a validating host makes around every process call, over every port
// of the instance: no input sample changed, no buffer record or pointer changed,
// every output sample written (outputs are prefilled with a marker NaN), nothing
// written past the block, every output finite and not subnormal, constant-mask
// bits true, output events in time order.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/hosts/clap/ClapTestHost.h"

namespace testhost {

template <typename Sample>
class CheckedBlock {
 public:
  static constexpr std::uint32_t kGuard = 64;  // samples after each block

  // Channels for the ports of `layout` (flattened, as the instance counts them).
  CheckedBlock(const PortLayout& layout, std::uint32_t max_frames);

  // Random input in [-1, 1] (or subnormal values) on every channel for the next Run.
  void FillRandom(std::mt19937& random, bool subnormal = false);
  void FillSilence();
  std::vector<Sample>& Input(int channel) { return inputs_[static_cast<std::size_t>(channel)]; }
  const Sample* Output(int channel) const { return outputs_[static_cast<std::size_t>(channel)].data(); }
  int OutputChannels() const { return static_cast<int>(outputs_.size()); }

  // Processes `frames` samples; answers the first failed check, or "" when all hold.
  std::string Run(ClapInstance& instance, std::uint32_t frames, const EventList* events = nullptr,
                  std::int32_t* status = nullptr);

 private:
  PortLayout layout_;
  std::vector<std::vector<Sample>> inputs_, outputs_;
};

extern template class CheckedBlock<float>;
extern template class CheckedBlock<double>;

}  // namespace testhost
