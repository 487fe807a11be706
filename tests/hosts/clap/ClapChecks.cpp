/*
 * Runs one process call on a CLAP instance between guarded buffers and reports the first broken
 * rule as text. The caller fills the input first; Run then copies it, floods both outputs with
 * NaN, notes the buffer records, makes the call and compares everything afterwards. The buffers
 * are sized at construction for the largest block, so one object serves many calls, and a block's
 * output stays readable until the next Run.
 */
#include "tests/hosts/clap/ClapChecks.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace testhost {

namespace {

template <typename Sample>
Sample Marker() {
  return std::numeric_limits<Sample>::quiet_NaN();
}

// Compares bytes because == would report an untouched NaN as changed and would miss 0.0 turning
// into -0.0.
template <typename Sample>
bool SameBits(Sample a, Sample b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

template <typename Sample>
CheckedBlock<Sample>::CheckedBlock(std::uint32_t max_frames)
    : input_(max_frames + kGuard), out0_(max_frames + kGuard), out1_(max_frames + kGuard) {}

template <typename Sample>
void CheckedBlock<Sample>::FillRandom(std::mt19937& random, bool subnormal) {
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  // For float the scale is about 1.4e-42, far under the smallest normal value of about 1.2e-38, so
  // each sample comes out subnormal or zero.
  const double scale = subnormal ? std::numeric_limits<Sample>::denorm_min() * 1000.0 : 1.0;
  for (Sample& x : input_) x = static_cast<Sample>(noise(random) * scale);
}

template <typename Sample>
std::string CheckedBlock<Sample>::Run(ClapInstance& instance, std::uint32_t frames,
                                      const EventList* events, std::int32_t* status) {
  // With max_frames 512 the buffers hold 576 samples: 513 frames would need 577 and are refused
  // before the plug-in is called, leaving status as it was.
  if (frames + kGuard > input_.size()) return "block larger than the buffers";
  const std::vector<Sample> input_before = input_;
  std::fill(out0_.begin(), out0_.end(), Marker<Sample>());
  std::fill(out1_.begin(), out1_.end(), Marker<Sample>());

  MonoInStereoOut<Sample> buffers(input_.data(), out0_.data(), out1_.data());
  const clap::AudioBuffer& input = buffers.input;
  const clap::AudioBuffer& output = buffers.output;
  // The references see what the plug-in does to its records; these copies do not. The output is
  // compared field by field below because the plug-in may set its constant_mask.
  const clap::AudioBuffer input_record = input, output_record = output;
  EventList none;
  EventRecorder recorder;
  clap::Process process =
      buffers.Block(frames, (events != nullptr ? events : &none)->List(), recorder.List());
  const std::int32_t answer = instance.ProcessRaw(process);
  if (status != nullptr) *status = answer;

  std::ostringstream problem;
  if (answer == clap::status::kError) return "process answered the error status";
  if (std::memcmp(&input, &input_record, sizeof input) != 0) return "input buffer record changed";
  if (output.data32 != output_record.data32 || output.data64 != output_record.data64 ||
      output.channel_count != output_record.channel_count ||
      buffers.input_channels[0] != input_.data() || buffers.output_channels[0] != out0_.data() ||
      buffers.output_channels[1] != out1_.data()) {
    return "output buffer record or pointers changed";
  }
  for (std::size_t k = 0; k < input_.size(); ++k) {
    if (!SameBits(input_[k], input_before[k])) {
      problem << "input sample " << k << " changed";
      return problem.str();
    }
  }
  const Sample* outputs[] = {out0_.data(), out1_.data()};
  for (int c = 0; c < 2; ++c) {
    for (std::uint32_t k = 0; k < frames + kGuard; ++k) {
      const Sample x = outputs[c][k];
      if (k >= frames) {
        if (!std::isnan(x)) {
          problem << "channel " << c << " written past the block at " << k;
          return problem.str();
        }
        continue;
      }
      if (std::isnan(x)) {
        problem << "channel " << c << " sample " << k << " not written (or NaN)";
        return problem.str();
      }
      if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL) {
        problem << "channel " << c << " sample " << k << " is " << x;
        return problem.str();
      }
    }
    // Bit c speaks for channel c. Sample 0 is the reference, so a one-frame block passes at once.
    if ((output.constant_mask >> c) & 1u) {
      for (std::uint32_t k = 1; k < frames; ++k) {
        if (!SameBits(outputs[c][k], outputs[c][0])) {
          problem << "channel " << c << " flagged constant but is not";
          return problem.str();
        }
      }
    }
  }
  for (std::size_t i = 1; i < recorder.events.size(); ++i) {
    if (recorder.events[i].time < recorder.events[i - 1].time) return "output events out of order";
  }
  return std::string();
}

template class CheckedBlock<float>;
template class CheckedBlock<double>;

}  // namespace testhost
