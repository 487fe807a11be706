#pragma once

#include <array>

#include "effect/BrindleParameters.h"

// Recombines a split with a gain on each part: per channel, from the input x and its
// transient t and sustain s, Mix gives x + (gT - 1) t + (gS - 1) s (x itself, bit for
// bit, while both part gains are 1), Listen Transient gT t, Listen Sustain gS s; the
// result is scaled by the output gain gO.
//
// A gain change moves linearly from the value of the moment to the new one over
// kRampMilliseconds and then holds the target exactly; a change during a ramp starts a
// new ramp from where it is. A Listen change cross-fades over the same time, with
// weights that sum to 1 and are exactly 1 and 0 at rest. Gains are shared by all
// channels.
//
// Threads: the owner serialises every call; all of them may run on the audio thread
// (nothing allocates, waits or throws after construction).
class ShapeMix {
 public:
  // Long enough not to click on a jump of the full range, short enough to follow a
  // knob by hand.
  static constexpr double kRampMilliseconds = 20.0;
  // A part gain at or below this, the bottom of its range, removes the part: gain 0
  // exactly.
  static constexpr double kPartRemovedDecibels = brindle_parameters::kTransientGain.minimum;
  static_assert(brindle_parameters::kSustainGain.minimum == kPartRemovedDecibels);

  // `channels` at least 1; rate in Hz, > 0 (std::invalid_argument otherwise). Starts
  // at rest: all gains 0 dB, Listen Mix.
  ShapeMix(int channels, double sample_rate);

  int Channels() const { return channels_; }
  int RampFrames() const { return ramp_frames_; }

  // A new rate changes the ramp length; a ramp under way ends at its target. Not a
  // number or not positive: ignored.
  void SetSampleRate(double sample_rate);
  // Gains in dB; a NaN is ignored.
  void SetTransientGain(double decibels);
  void SetSustainGain(double decibels);
  void SetOutputGain(double decibels);
  void SetListen(Listen listen);
  Listen Listening() const { return listen_; }
  // Every gain and weight to its target at once (a restart of the stream).
  void Settle();
  bool Ramping() const;

  // Linear gains: 10^(dB/20), with 0 at or below kPartRemovedDecibels for a part.
  static double PartGain(double decibels);
  static double OutputGain(double decibels);

  // outputs[c][k] from inputs[c][k], transient[c][k] and sustain[c][k], `frames` each.
  // An output array may be one of that channel's other three.
  void Process(const double* const* inputs, const double* const* transient, const double* const* sustain,
               double* const* outputs, int frames);

 private:
  // One value moving linearly to its target: sample j of a ramp (1 the first) is
  // start + step j, and sample `length` of it is the target itself. At rest start is
  // the target and step 0, so the same formula gives the target exactly.
  struct Ramp {
    double start = 0.0;
    double step = 0.0;
    double target = 0.0;
    int done = 0;       // samples of the ramp output so far
    int remaining = 0;  // interpolated samples still to come; 0 at rest
    double Current() const { return start + step * done; }
    // A new target: a ramp of `length` samples from the current value, unless the
    // target is already this one.
    void MoveTo(double value, int length);
    // The same, always starting afresh.
    void RestartTo(double value, int length);
    void Advance(int frames);
    void Settle();
  };
  enum Quantity { kTransientGain, kSustainGain, kOutputGain, kMixWeight, kTransientWeight, kSustainWeight, kCount };

  void ProcessRamping(const double* const* inputs, const double* const* transient, const double* const* sustain,
                      double* const* outputs, int offset, int frames) const;
  void ProcessAtRest(const double* const* inputs, const double* const* transient, const double* const* sustain,
                     double* const* outputs, int offset, int frames) const;

  const int channels_;
  int ramp_frames_ = 1;
  Listen listen_ = Listen::kMix;
  std::array<Ramp, kCount> ramps_{};
};
