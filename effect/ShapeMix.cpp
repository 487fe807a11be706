#include "effect/ShapeMix.h"

#include "framework/plug/SampleLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

// The loops' iterations are independent (an output may be one of its channel's
// inputs, read at the same sample only): GCC's vectoriser is told so; clang (the
// fuzzers' build) has its own spelling.
#if defined(__clang__)
#define BRINDLE_IVDEP _Pragma("clang loop vectorize(assume_safety)")
#else
#define BRINDLE_IVDEP _Pragma("GCC ivdep")
#endif

namespace {

int RampFramesAt(double sample_rate) {
  const double frames = std::round(ShapeMix::kRampMilliseconds * sample_rate / 1000.0);
  return frames < 1.0 ? 1 : frames > 1e9 ? 1000000000 : static_cast<int>(frames);
}

}  // namespace

void ShapeMix::Ramp::MoveTo(double value, int length) {
  if (value == target) return;  // at rest there, or already on the way
  RestartTo(value, length);
}

void ShapeMix::Ramp::RestartTo(double value, int length) {
  const double from = Current();
  target = value;
  if (length <= 1) {
    Settle();
    return;
  }
  start = from;
  step = (value - from) / length;
  done = 0;
  remaining = length - 1;
}

void ShapeMix::Ramp::Advance(int frames) {
  if (remaining == 0) return;
  done += frames;
  remaining -= frames;
  if (remaining == 0) Settle();
}

void ShapeMix::Ramp::Settle() {
  start = target;
  step = 0.0;
  done = 0;
  remaining = 0;
}

ShapeMix::ShapeMix(int channels, double sample_rate) : channels_(channels) {
  if (channels < 1) throw std::invalid_argument("ShapeMix needs at least one channel");
  if (!(sample_rate > 0.0)) throw std::invalid_argument("ShapeMix needs a positive sampling rate");
  ramp_frames_ = RampFramesAt(sample_rate);
  for (Quantity q : {kTransientGain, kSustainGain, kOutputGain, kMixWeight}) ramps_[q].target = 1.0;
  Settle();
}

void ShapeMix::SetSampleRate(double sample_rate) {
  if (!(sample_rate > 0.0)) return;
  ramp_frames_ = RampFramesAt(sample_rate);
  Settle();
}

double ShapeMix::PartGain(double decibels) {
  return decibels <= kPartRemovedDecibels ? 0.0 : std::pow(10.0, decibels / 20.0);
}

double ShapeMix::OutputGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

void ShapeMix::SetTransientGain(double decibels) {
  if (!std::isnan(decibels)) ramps_[kTransientGain].MoveTo(PartGain(decibels), ramp_frames_);
}

void ShapeMix::SetSustainGain(double decibels) {
  if (!std::isnan(decibels)) ramps_[kSustainGain].MoveTo(PartGain(decibels), ramp_frames_);
}

void ShapeMix::SetOutputGain(double decibels) {
  if (!std::isnan(decibels)) ramps_[kOutputGain].MoveTo(OutputGain(decibels), ramp_frames_);
}

void ShapeMix::SetListen(Listen listen) {
  if (listen == listen_) return;  // at rest there, or already on the way
  listen_ = listen;
  // All three start afresh together, from the blend of the moment, so that they keep
  // summing to 1 (a weight left on its own older ramp would arrive early).
  ramps_[kMixWeight].RestartTo(listen == Listen::kMix ? 1.0 : 0.0, ramp_frames_);
  ramps_[kTransientWeight].RestartTo(listen == Listen::kTransient ? 1.0 : 0.0, ramp_frames_);
  ramps_[kSustainWeight].RestartTo(listen == Listen::kSustain ? 1.0 : 0.0, ramp_frames_);
}

void ShapeMix::Settle() {
  for (Ramp& ramp : ramps_) ramp.Settle();
}

bool ShapeMix::Ramping() const {
  return std::any_of(ramps_.begin(), ramps_.end(), [](const Ramp& ramp) { return ramp.remaining > 0; });
}

void ShapeMix::Process(const double* const* inputs, const double* const* transient, const double* const* sustain,
                       double* const* outputs, int frames) {
  int offset = 0;
  while (offset < frames) {
    // Up to the end of the first ramp that ends: every ramp keeps its course in between.
    int piece = frames - offset;
    for (const Ramp& ramp : ramps_) {
      if (ramp.remaining > 0) piece = std::min(piece, ramp.remaining);
    }
    if (!Ramping()) {
      ProcessAtRest(inputs, transient, sustain, outputs, offset, piece);
      return;
    }
    ProcessRamping(inputs, transient, sustain, outputs, offset, piece);
    for (Ramp& ramp : ramps_) ramp.Advance(piece);
    offset += piece;
  }
}

void ShapeMix::ProcessRamping(const double* const* inputs, const double* const* transient,
                              const double* const* sustain, double* const* outputs, int offset,
                              int frames) const {
  // Sample k of this piece is sample done + 1 + k of each ramp, whose value is
  // start + step (done + 1 + k): the sample numbers are whole numbers, exact as doubles.
  std::array<double, kCount> start{}, step{}, first{};
  for (size_t q = 0; q < kCount; ++q) {
    start[q] = ramps_[q].start;
    step[q] = ramps_[q].step;
    first[q] = ramps_[q].done + 1.0;
  }
  for (int c = 0; c < channels_; ++c) {
    const double* x = inputs[c] + offset;
    const double* t = transient[c] + offset;
    const double* s = sustain[c] + offset;
    double* y = outputs[c] + offset;
    double k = 0.0;
    for (int i = 0; i < frames; ++i, k += 1.0) {
      const auto at = [&](Quantity q) { return start[q] + step[q] * (first[q] + k); };
      const double transient_gain = at(kTransientGain), sustain_gain = at(kSustainGain);
      const double mix = (x[i] + (transient_gain - 1.0) * t[i]) + (sustain_gain - 1.0) * s[i];
      const double blend = (at(kMixWeight) * mix + at(kTransientWeight) * (transient_gain * t[i])) +
                           at(kSustainWeight) * (sustain_gain * s[i]);
      y[i] = at(kOutputGain) * blend;
    }
  }
}

void ShapeMix::ProcessAtRest(const double* const* inputs, const double* const* transient,
                             const double* const* sustain, double* const* outputs, int offset,
                             int frames) const {
  const double transient_gain = ramps_[kTransientGain].target;
  const double sustain_gain = ramps_[kSustainGain].target;
  const double output_gain = ramps_[kOutputGain].target;
  // Element-wise loops: an output may be one of its channel's inputs (ivdep: no
  // dependence from one sample to the next).
  for (int c = 0; c < channels_; ++c) {
    const double* x = inputs[c] + offset;
    const double* t = transient[c] + offset;
    const double* s = sustain[c] + offset;
    double* y = outputs[c] + offset;
    switch (listen_) {
      case Listen::kMix: {
        const double a = transient_gain - 1.0, b = sustain_gain - 1.0;
        if (a == 0.0 && b == 0.0) {
          // x itself: x + 0 t + 0 s would turn -0 into +0 and let a non-finite part in.
          // As everywhere a sample leaves unchanged, a subnormal one leaves as a zero
          // of its sign (hosts and validators refuse subnormal output).
          if (output_gain == 1.0) {
            plug::sample_loops::CopyClearingSubnormals(x, y, frames);
          } else {
BRINDLE_IVDEP
            for (int k = 0; k < frames; ++k) y[k] = output_gain * x[k];
          }
          break;
        }
BRINDLE_IVDEP
        for (int k = 0; k < frames; ++k) y[k] = output_gain * ((x[k] + a * t[k]) + b * s[k]);
        break;
      }
      case Listen::kTransient:
BRINDLE_IVDEP
        for (int k = 0; k < frames; ++k) y[k] = output_gain * (transient_gain * t[k]);
        break;
      case Listen::kSustain:
BRINDLE_IVDEP
        for (int k = 0; k < frames; ++k) y[k] = output_gain * (sustain_gain * s[k]);
        break;
    }
  }
}
