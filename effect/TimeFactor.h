#pragma once

#include <cmath>

// One-pole smoothing coefficients for time constants in milliseconds at `fs` Hz.
// The operations run in exactly this order; the factors are compared bit for bit.

// exp(-1000 / (t * fs))
inline double TimeFactor(double milliseconds, double fs) {
  return std::exp(-1000.0 / (milliseconds * fs));
}

// The time `percent` % of `milliseconds`: exp(-1000 / (((t * fs) * q) / 100))
inline double TimeFactor(double milliseconds, double percent, double fs) {
  return std::exp(-1000.0 / (((milliseconds * fs) * percent) / 100.0));
}

// The power estimator's memory: exactly 0 (no averaging) for a time of 0.
inline double MemoryFactor(double milliseconds, double fs) {
  return milliseconds == 0.0 ? 0.0 : std::exp(-1000.0 / (fs * milliseconds));
}
