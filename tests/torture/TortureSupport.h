#pragma once

// Signals, checks and counters shared by the torture cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/clap/ClapHostedEffect.h"
#include "tests/hosts/vst2/Vst2HostedEffect.h"
#include "tests/hosts/vst3/Vst3HostedEffect.h"
#include "tests/hosts/lv2/Lv2HostedEffect.h"

namespace torture {

// What a run did, summed over every case and thread of the process.
struct Counters {
  std::atomic<long> instances{0};
  std::atomic<long> blocks{0};
  std::atomic<long> samples{0};
  std::atomic<long> automation_events{0};
  std::atomic<long> state_round_trips{0};
  std::atomic<long> preset_switches{0};
  std::atomic<long> rate_changes{0};
  std::atomic<long> editor_cycles{0};
};

Counters& Count();

// A deterministic input that visits what a session throws at the effect:
// silence, quiet and loud noise, sine bursts, clicks, and silence right after a
// loud burst (where the envelopes decay towards subnormal numbers).
class SignalSource {
 public:
  explicit SignalSource(uint32_t seed) : random_(seed) {}

  void Fill(double* out, int frames) {
    for (int k = 0; k < frames; ++k) {
      if (remaining_ == 0) NextSegment();
      --remaining_;
      double x = 0.0;
      switch (kind_) {
        case 0: x = 0.0; break;
        case 1: x = amplitude_ * noise_(random_); break;
        case 2: x = amplitude_ * std::sin(phase_); phase_ += step_; break;
        case 3: x = (remaining_ % 997 == 0) ? amplitude_ : 0.0; break;
        default: x = amplitude_ * 1e-310 * noise_(random_); break;  // subnormal input
      }
      out[k] = x;
    }
  }

 private:
  void NextSegment() {
    static constexpr double kAmplitudes[] = {1e-6, 1e-3, 0.05, 0.3, 1.0, 4.0};
    kind_ = std::uniform_int_distribution<int>(0, 4)(random_);
    amplitude_ = kAmplitudes[std::uniform_int_distribution<int>(0, 5)(random_)];
    remaining_ = std::uniform_int_distribution<int>(1, 20000)(random_);
    step_ = std::uniform_real_distribution<double>(0.001, 1.5)(random_);
  }

  std::mt19937 random_;
  std::uniform_real_distribution<double> noise_{-1.0, 1.0};
  int kind_ = 0;
  int remaining_ = 0;
  double amplitude_ = 0.0;
  double phase_ = 0.0;
  double step_ = 0.1;
};

// Whether `x` is subnormal in the sample type it travelled in (`floats`: 32-bit).
inline bool Subnormal(double x, bool floats) {
  return floats ? x != 0.0 && std::fabs(x) < FLT_MIN : std::fpclassify(x) == FP_SUBNORMAL;
}

// What every block's outputs must satisfy, sample by sample: finite, not
// subnormal in the sample type they travelled in, and either adding up to their
// input (a splitter's parts: output k belongs to input k mod inputs) or bounded by
// it (a shaper's output: at most the largest gains, +12 dB each, times the input,
// and the rounding of an accumulating block's bias).
// The effect runs with subnormal numbers flushed to zero, so below the smallest
// normal number an output may be zero instead. `floats`: the samples went through
// 32-bit floats on the way. `bias` (per output) was on the outputs before an
// accumulating block. Returns the first failing sample, or -1, with its channel.
struct BadSample {
  int frame = -1;
  int channel = -1;
};
template <typename Sample>
BadSample FirstBadSample(const HostedEffect& effect, const Sample* const* in,
                         const Sample* const* out, int frames, bool floats,
                         const std::vector<double>& bias) {
  const int inputs = effect.Inputs(), outputs = effect.Outputs();
  const bool parts = SplitsIntoParts(effect.Plugin());
  const double relative = floats ? 1e-6 : 1e-12;
  const double smallest = floats ? static_cast<double>(FLT_MIN) : DBL_MIN;
  constexpr double kLargestGain = 16.0;  // +12 dB twice
  for (int k = 0; k < frames; ++k) {
    for (int o = 0; o < outputs; ++o) {
      const double y = static_cast<double>(out[o][k]) - bias[static_cast<size_t>(o)];
      if (!std::isfinite(static_cast<double>(out[o][k])) || Subnormal(out[o][k], floats))
        return {k, o};
      // What an accumulating block added onto the bias is rounded at the bias's scale.
      const double rounding = relative * std::fabs(bias[static_cast<size_t>(o)]);
      if (!parts && std::fabs(y) > kLargestGain * std::fabs(static_cast<double>(in[o][k])) + rounding + smallest)
        return {k, o};
    }
    if (!parts) continue;
    for (int c = 0; c < inputs; ++c) {
      double sum = 0.0, scale = std::fabs(static_cast<double>(in[c][k]));
      for (int o = c; o < outputs; o += inputs) {
        sum += static_cast<double>(out[o][k]) - bias[static_cast<size_t>(o)];
        scale += std::fabs(bias[static_cast<size_t>(o)]);
      }
      if (std::fabs(sum - static_cast<double>(in[c][k])) > relative * scale + smallest) return {k, c};
    }
  }
  return {};
}

// Block sizes from 1 to 8192, spread evenly over the octaves so that tiny
// blocks come up as often as large ones.
inline int RandomBlockSize(std::mt19937& random) {
  const double octave = std::uniform_real_distribution<double>(0.0, 13.0)(random);
  return std::clamp(static_cast<int>(std::pow(2.0, octave)), 1, 8192);
}

inline double RandomRate(std::mt19937& random) {
  static constexpr double kCommon[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000};
  if (std::uniform_int_distribution<int>(0, 1)(random) == 0)
    return kCommon[std::uniform_int_distribution<int>(0, 6)(random)];
  return std::uniform_int_distribution<int>(22050, 192000)(random);
}

// Normalised values with the edges and just beyond them (hosts send those too).
inline double RandomNormalized(std::mt19937& random) {
  switch (std::uniform_int_distribution<int>(0, 9)(random)) {
    case 0: return 0.0;
    case 1: return 1.0;
    case 2: return 1.0000001;
    case 3: return -0.0000001;
    default: return std::uniform_real_distribution<double>(0.0, 1.0)(random);
  }
}

// Holds the buffers of one block and runs it through the effect in the given
// format: every input channel from the source (one after another, so that the
// channels differ), every output checked by FirstBadSample. Allocates only when
// it meets an effect of another shape, never while running a block (the audit
// counts the audio thread's allocations).
class BlockRunner {
 public:
  static constexpr int kMaxFrames = 8192;

  // Makes the buffers for `effect`'s channels (Run makes them when it meets a new shape).
  void Prepare(const HostedEffect& effect) { Size(effect); }

  // Processes `frames` samples of `source`; a gtest failure names the block.
  void Run(HostedEffect& effect, SignalSource& source, int frames, SampleFormat format,
           const char* what) {
    Size(effect);
    for (auto& channel : in_) source.Fill(channel.data(), frames);
    if (format == SampleFormat::kDouble) {
      for (auto& channel : out_) std::fill_n(channel.begin(), frames, 1e300);  // stale values must not survive
      effect.ProcessDouble(in_pointers_.data(), out_pointers_.data(), frames);
      const BadSample bad = FirstBadSample(effect, in_pointers_.data(), out_pointers_.data(),
                                           frames, !effect.CarriesDoubles(), no_bias_);
      ASSERT_EQ(bad.frame, -1) << what << ": 64-bit block of " << frames << ", sample "
                               << bad.frame << " of channel " << bad.channel;
    } else {
      const bool accumulate = format == SampleFormat::kFloatAccumulating;
      for (size_t c = 0; c < in_.size(); ++c)
        for (int k = 0; k < frames; ++k) fin_[c][k] = static_cast<float>(in_[c][k]);
      for (size_t o = 0; o < out_.size(); ++o)
        std::fill_n(fout_[o].begin(), frames, static_cast<float>(accumulate ? bias_[o] : 7e30));
      effect.ProcessFloat(fin_pointers_.data(), fout_pointers_.data(), frames, accumulate);
      const BadSample bad = FirstBadSample(effect, fin_pointers_.data(), fout_pointers_.data(),
                                           frames, true, accumulate ? bias_ : no_bias_);
      ASSERT_EQ(bad.frame, -1) << what << ": 32-bit " << (accumulate ? "accumulating " : "")
                               << "block of " << frames << ", sample " << bad.frame
                               << " of channel " << bad.channel;
    }
    Count().blocks.fetch_add(1, std::memory_order_relaxed);
    Count().samples.fetch_add(frames, std::memory_order_relaxed);
  }

 private:
  void Size(const HostedEffect& effect) {
    const auto inputs = static_cast<size_t>(effect.Inputs());
    const auto outputs = static_cast<size_t>(effect.Outputs());
    if (in_.size() == inputs && out_.size() == outputs) return;
    in_.assign(inputs, std::vector<double>(kMaxFrames));
    out_.assign(outputs, std::vector<double>(kMaxFrames));
    fin_.assign(inputs, std::vector<float>(kMaxFrames));
    fout_.assign(outputs, std::vector<float>(kMaxFrames));
    Point(in_, in_pointers_);
    Point(out_, out_pointers_);
    Point(fin_, fin_pointers_);
    Point(fout_, fout_pointers_);
    no_bias_.assign(outputs, 0.0);
    bias_.resize(outputs);
    for (size_t o = 0; o < outputs; ++o) bias_[o] = o % 2 == 0 ? 0.25 : -0.5;
  }
  template <typename Sample>
  static void Point(std::vector<std::vector<Sample>>& channels, std::vector<Sample*>& pointers) {
    pointers.clear();
    for (auto& channel : channels) pointers.push_back(channel.data());
  }

  std::vector<std::vector<double>> in_, out_;
  std::vector<std::vector<float>> fin_, fout_;
  std::vector<double*> in_pointers_, out_pointers_;
  std::vector<float*> fin_pointers_, fout_pointers_;
  std::vector<double> no_bias_, bias_;
};

}  // namespace torture
