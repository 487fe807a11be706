#pragma once

#include <cstdint>

namespace example {

// A small deterministic noise source (xorshift32), so that the clip is the
// same on every run and machine that computes sin and exp alike.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
  // Uniform in [-1, 1).
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Each voice answers its sample `t` seconds after its own onset (0 after it has died away).

// A kick: a sine falling from about 155 Hz to 45 Hz, with a short click.
double KickSample(double t, double& phase, Noise& noise, double rate);

// A snare: a 185 Hz body and brighter noise, both decaying fast.
double SnareSample(double t, double& phase, double& previous_noise, Noise& noise, double rate);

// A hi-hat: noise with its low end removed, `decay` seconds long (short closed, longer open).
double HatSample(double t, double decay, double& previous_noise, double& previous_high, Noise& noise);

// A pad: a chord of band-limited saw waves, three slightly detuned voices a
// note, with `detune` setting the spread; at `t` seconds into the chord.
double PadSample(double t, double detune);

}  // namespace example
