#pragma once

#include <cmath>
#include <random>
#include <vector>

// The effect benchmarks' input: drum-like noise bursts ten times a second over a
// steady 220 Hz tone at 44.1 kHz, kSignalFrames long, made once. Any thread.
namespace bench_signal {

inline constexpr int kSignalFrames = 1 << 16;

inline const std::vector<double>& BurstsOverTone() {
  static const std::vector<double> signal = [] {
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> x(kSignalFrames);
    for (int k = 0; k < kSignalFrames; ++k) {
      const int since_hit = k % 4410;
      const double burst = since_hit < 600 ? 0.8 * std::exp(-since_hit / 120.0) * noise(random) : 0;
      x[k] = 0.2 * std::sin(2.0 * M_PI * 220.0 * k / 44100.0) + burst;
    }
    return x;
  }();
  return signal;
}

}  // namespace bench_signal
