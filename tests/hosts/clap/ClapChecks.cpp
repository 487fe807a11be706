/*
 * Runs one audio block through a CLAP plug-in instance and checks that it kept to its side of the
 * process call. A block owns separate input and output channels, sized from a port layout. The
 * caller fills the inputs, then Run marks the outputs, snapshots whatever the plug-in must leave
 * alone, calls process and compares. Run answers the first problem as text, or an empty string
 * when every check passes.
 */
#include "tests/hosts/clap/ClapChecks.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>

namespace testhost {

namespace {

template <typename Sample>
Sample Marker() {
  return std::numeric_limits<Sample>::quiet_NaN();
}

// Compares bits because == would call a NaN different from itself and -0 equal to +0.
template <typename Sample>
bool SameBits(Sample a, Sample b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// The kGuard extra samples per channel keep a small overrun inside owned memory, where Run can
// detect it.
template <typename Sample>
CheckedBlock<Sample>::CheckedBlock(const PortLayout& layout, std::uint32_t max_frames)
    : layout_(layout),
      inputs_(static_cast<std::size_t>(layout.InputChannels()), std::vector<Sample>(max_frames + kGuard)),
      outputs_(static_cast<std::size_t>(layout.OutputChannels()), std::vector<Sample>(max_frames + kGuard)) {}

template <typename Sample>
void CheckedBlock<Sample>::FillRandom(std::mt19937& random, bool subnormal) {
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  // For float the scale is about 1.4e-42, far below the smallest normal value of about 1.2e-38, so
  // every sample is subnormal or zero.
  const double scale = subnormal ? std::numeric_limits<Sample>::denorm_min() * 1000.0 : 1.0;
  for (std::vector<Sample>& channel : inputs_) {
    for (Sample& x : channel) x = static_cast<Sample>(noise(random) * scale);
  }
}

template <typename Sample>
void CheckedBlock<Sample>::FillSilence() {
  for (std::vector<Sample>& channel : inputs_) std::fill(channel.begin(), channel.end(), Sample(0));
}

template <typename Sample>
std::string CheckedBlock<Sample>::Run(ClapInstance& instance, std::uint32_t frames,
                                      const EventList* events, std::int32_t* status) {
  // A layout without inputs takes its capacity from the outputs.
  const std::size_t capacity = (inputs_.empty() ? outputs_ : inputs_).front().size();
  if (frames + kGuard > capacity) return "block larger than the buffers";
  const std::vector<std::vector<Sample>> inputs_before = inputs_;
  // NaN marks every output sample, guard included, so a sample the plug-in skipped stays
  // recognisable.
  for (std::vector<Sample>& channel : outputs_) std::fill(channel.begin(), channel.end(), Marker<Sample>());

  std::vector<const Sample*> in;
  std::vector<Sample*> out;
  for (const std::vector<Sample>& channel : inputs_) in.push_back(channel.data());
  for (std::vector<Sample>& channel : outputs_) out.push_back(channel.data());
  PortBuffers<Sample> buffers(layout_);
  buffers.Point(in.data(), out.data());
  // Copies taken before the call, since the plug-in receives pointers to the live records and
  // could alter them.
  const std::vector<clap::AudioBuffer> input_records = buffers.inputs, output_records = buffers.outputs;
  const std::vector<Sample*> input_pointers = buffers.input_channels, output_pointers = buffers.output_channels;
  EventList none;
  EventRecorder recorder;
  clap::Process process =
      buffers.Block(frames, (events != nullptr ? events : &none)->List(), recorder.List());
  const std::int32_t answer = instance.ProcessRaw(process);
  // Stored before the checks, so the caller gets the status even when a problem is reported.
  if (status != nullptr) *status = answer;

  std::ostringstream problem;
  if (answer == clap::status::kError) return "process answered the error status";
  for (std::size_t p = 0; p < input_records.size(); ++p) {
    if (std::memcmp(&buffers.inputs[p], &input_records[p], sizeof input_records[p]) != 0) {
      return "input buffer record changed";
    }
  }
  for (std::size_t p = 0; p < output_records.size(); ++p) {
    const clap::AudioBuffer& now = buffers.outputs[p];
    const clap::AudioBuffer& then = output_records[p];
    // Compared field by field, unlike the inputs, because the plug-in may set constant_mask on its
    // outputs.
    if (now.data32 != then.data32 || now.data64 != then.data64 || now.channel_count != then.channel_count) {
      return "output buffer record changed";
    }
  }
  if (buffers.input_channels != input_pointers || buffers.output_channels != output_pointers) {
    return "channel pointers changed";
  }
  for (std::size_t c = 0; c < inputs_.size(); ++c) {
    for (std::size_t k = 0; k < inputs_[c].size(); ++k) {
      if (!SameBits(inputs_[c][k], inputs_before[c][k])) {
        problem << "input channel " << c << " sample " << k << " changed";
        return problem.str();
      }
    }
  }
  for (std::size_t c = 0; c < outputs_.size(); ++c) {
    const Sample* output = outputs_[c].data();
    // With 64 frames, samples 0 to 63 must be written and the kGuard samples from 64 on must still
    // be NaN.
    for (std::uint32_t k = 0; k < frames + kGuard; ++k) {
      const Sample x = output[k];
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
      // Zero passes, but a subnormal fails even when the input was subnormal.
      if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL) {
        problem << "channel " << c << " sample " << k << " is " << x;
        return problem.str();
      }
    }
  }
  // Constant-mask bits: per port, bit c for the port's channel c.
  std::size_t first = 0;
  for (const clap::AudioBuffer& port : buffers.outputs) {
    // The mask has 64 bits, and shifting by 64 or more would be undefined.
    for (std::uint32_t c = 0; c < port.channel_count && c < 64; ++c) {
      if (!((port.constant_mask >> c) & 1u)) continue;
      const Sample* output = outputs_[first + c].data();
      for (std::uint32_t k = 1; k < frames; ++k) {
        if (!SameBits(output[k], output[0])) {
          problem << "channel " << first + c << " flagged constant but is not";
          return problem.str();
        }
      }
    }
    // Channels are numbered across ports: after a stereo first port, bit 0 of the second port
    // means outputs_[2].
    first += port.channel_count;
  }
  for (std::size_t i = 1; i < recorder.events.size(); ++i) {
    // Equal times are allowed; only a step backwards fails.
    if (recorder.events[i].time < recorder.events[i - 1].time) return "output events out of order";
  }
  return std::string();
}

// The member templates are defined in this source file, so other files can link only against the
// sample types instantiated here.
template class CheckedBlock<float>;
template class CheckedBlock<double>;

}  // namespace testhost
