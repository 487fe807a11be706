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

// Both outputs finite, not subnormal and adding up to the input, sample by
// sample. Returns the first failing sample, or -1. The effect runs with subnormal
// numbers flushed to zero, so below the smallest normal number an output may be
// zero instead. (`floats`: the samples went through 32-bit floats on the way, as
// in LV2.)
inline int FirstBadSample(const double* in, const double* o0, const double* o1, int frames,
                          bool floats = false) {
  const double relative = floats ? 1e-6 : 1e-12;
  const double smallest = floats ? static_cast<double>(FLT_MIN) : DBL_MIN;
  for (int k = 0; k < frames; ++k) {
    if (!std::isfinite(o0[k]) || !std::isfinite(o1[k])) return k;
    if (Subnormal(o0[k], floats) || Subnormal(o1[k], floats)) return k;
    const double error = std::fabs(o0[k] + o1[k] - in[k]);
    if (error > relative * std::fabs(in[k]) + smallest) return k;
  }
  return -1;
}

// The 32-bit path: each output rounded to float once and not subnormal (and
// added onto `bias0` and `bias1` when accumulating).
inline int FirstBadSample(const float* in, const float* o0, const float* o1, int frames,
                          float bias0, float bias1) {
  for (int k = 0; k < frames; ++k) {
    if (!std::isfinite(o0[k]) || !std::isfinite(o1[k])) return k;
    if (Subnormal(o0[k], true) || Subnormal(o1[k], true)) return k;
    const double sum = (static_cast<double>(o0[k]) - bias0) + (static_cast<double>(o1[k]) - bias1);
    const double error = std::fabs(sum - in[k]);
    if (error > 1e-6 * (std::fabs(in[k]) + std::fabs(bias0) + std::fabs(bias1)) + FLT_MIN)
      return k;
  }
  return -1;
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

// Holds the buffers of one block and runs it through the effect in the given format.
class BlockRunner {
 public:
  BlockRunner() : in_(8192), o0_(8192), o1_(8192), fin_(8192), fo0_(8192), fo1_(8192) {}

  // Processes `frames` samples of `source`; a gtest failure names the block.
  void Run(HostedEffect& effect, SignalSource& source, int frames, SampleFormat format,
           const char* what) {
    source.Fill(in_.data(), frames);
    if (format == SampleFormat::kDouble) {
      std::fill_n(o0_.begin(), frames, 1e300);  // stale values must not survive
      std::fill_n(o1_.begin(), frames, 1e300);
      effect.ProcessDouble(in_.data(), o0_.data(), o1_.data(), frames);
      const int bad =
          FirstBadSample(in_.data(), o0_.data(), o1_.data(), frames, !effect.CarriesDoubles());
      ASSERT_EQ(bad, -1) << what << ": 64-bit block of " << frames << ", sample " << bad
                         << " in " << in_[bad] << " out " << o0_[bad] << " + " << o1_[bad];
    } else {
      const bool accumulate = format == SampleFormat::kFloatAccumulating;
      const float bias0 = accumulate ? 0.25f : 7e30f, bias1 = accumulate ? -0.5f : 7e30f;
      for (int k = 0; k < frames; ++k) {
        fin_[k] = static_cast<float>(in_[k]);
        fo0_[k] = bias0;
        fo1_[k] = bias1;
      }
      effect.ProcessFloat(fin_.data(), fo0_.data(), fo1_.data(), frames, accumulate);
      const int bad = FirstBadSample(fin_.data(), fo0_.data(), fo1_.data(), frames,
                                     accumulate ? bias0 : 0.0f, accumulate ? bias1 : 0.0f);
      ASSERT_EQ(bad, -1) << what << ": 32-bit " << (accumulate ? "accumulating " : "")
                         << "block of " << frames << ", sample " << bad << " in " << fin_[bad]
                         << " out " << fo0_[bad] << " + " << fo1_[bad];
    }
    Count().blocks.fetch_add(1, std::memory_order_relaxed);
    Count().samples.fetch_add(frames, std::memory_order_relaxed);
  }

 private:
  std::vector<double> in_, o0_, o1_;
  std::vector<float> fin_, fo0_, fo1_;
};

}  // namespace torture
