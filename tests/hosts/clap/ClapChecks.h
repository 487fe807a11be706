#pragma once

// The checks a validating host makes around every process call, for one input
// port of one channel and one output port of two: no input sample changed, no
// buffer record or pointer changed, every output sample written (outputs are
// prefilled with a marker NaN), nothing written past the block, every output
// finite and not subnormal, constant-mask bits true, output events in time order.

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

  explicit CheckedBlock(std::uint32_t max_frames);

  // Random input in [-1, 1] (or subnormal values) for the next Run.
  void FillRandom(std::mt19937& random, bool subnormal = false);
  std::vector<Sample>& Input() { return input_; }
  const Sample* Output(int channel) const { return channel == 0 ? out0_.data() : out1_.data(); }

  // Processes `frames` samples; answers the first failed check, or "" when all hold.
  std::string Run(ClapInstance& instance, std::uint32_t frames, const EventList* events = nullptr,
                  std::int32_t* status = nullptr);

 private:
  std::vector<Sample> input_, out0_, out1_;
};

extern template class CheckedBlock<float>;
extern template class CheckedBlock<double>;

}  // namespace testhost
