#ifndef BRINDLE_BENCH_FILTERS_TESTSIGNAL_H
#define BRINDLE_BENCH_FILTERS_TESTSIGNAL_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace BrindleBench
{
  /// A deterministic drum-like signal: noise bursts with sharp onsets and exponential
  /// decays over a quiet tone, so the envelopes both attack and release and the gain
  /// curve leaves unity at every onset.
  inline std::vector<double> percussive_signal(std::size_t count, std::int32_t sampling_rate = 44100)
  {
    std::vector<double> samples(count);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const std::size_t period = static_cast<std::size_t>(sampling_rate) / 4;
    const double pi = 3.14159265358979323846;
    for(std::size_t k = 0; k < count; ++k)
    {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const double noise = static_cast<double>(static_cast<std::int64_t>(state >> 11) - (std::int64_t(1) << 52)) / static_cast<double>(std::int64_t(1) << 52);
      const double since_onset = static_cast<double>(k % period) / sampling_rate;
      const double burst = 0.8 * std::exp(-since_onset * 30) * noise;
      const double tone = 0.05 * std::sin(2 * pi * 220 * static_cast<double>(k) / sampling_rate);
      samples[k] = burst + tone;
    }
    return samples;
  }
}

#endif
