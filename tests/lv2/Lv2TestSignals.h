#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace lv2test {

// Bursts of noise over a tone: transients and sustain both, in [-0.9, 0.9].
inline std::vector<float> DrumsOverTone(int frames, double rate = 44100.0, unsigned seed = 5) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> signal(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double burst = std::exp(-(i % 5000) / 250.0);
    signal[static_cast<size_t>(i)] = static_cast<float>(
        0.3 * std::sin(2.0 * M_PI * 220.0 * i / rate) + 0.6 * burst * noise(random));
  }
  return signal;
}

}  // namespace lv2test
