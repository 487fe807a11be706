/*
 * Gives tests an effect already opened by a headless host, and a repeatable signal to feed it. Run
 * sends that signal through the host block by block and returns both outputs at full length.
 * Envelope state stays in the effect between runs, so a test that expects two runs to match
 * restarts it with host.SetSampleRate first.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "effect/Brindle.h"
#include "effect/BrindleParameters.h"
#include "host/headless/HeadlessHost.h"

namespace brindle_test {

// One effect opened by the headless host, as a host would: constructed, every
// parameter notified.
class OpenedBrindle : public ::testing::Test {
 protected:
  // effect refers into host, so host must stay declared, and therefore built, before it.
  OpenedBrindle() : host(std::make_unique<Brindle>()), effect(*host.As<Brindle>()) {}

  struct Outputs {
    std::vector<double> transient, sustain;
  };
  Outputs Run(const std::vector<double>& input, int block) {
    Outputs out{std::vector<double>(input.size()), std::vector<double>(input.size())};
    // block must be positive, or start would not advance.
    for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block)) {
      const int frames = static_cast<int>(std::min<size_t>(block, input.size() - start));
      host.Process(input.data() + start, out.transient.data() + start, out.sustain.data() + start,
                   frames);
    }
    return out;
  }

  plug::HeadlessHost host;
  Brindle& effect;
};

// Drum-like bursts over a steady tone, deterministic.
inline std::vector<double> TestSignal(int frames, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(frames));
  for (int k = 0; k < frames; ++k) {
    // A hit every 4410 samples, cut off after 600, where the decay is down to about exp(-5).
    const int since_hit = k % 4410;
    const double burst = since_hit < 600 ? 0.8 * std::exp(-since_hit / 120.0) * noise(random) : 0.0;
    x[static_cast<size_t>(k)] = 0.2 * std::sin(2.0 * M_PI * 220.0 * k / 44100.0) + burst;
  }
  return x;
}

}  // namespace brindle_test
