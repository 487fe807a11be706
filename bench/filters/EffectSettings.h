#ifndef BRINDLE_BENCH_FILTERS_EFFECTSETTINGS_H
#define BRINDLE_BENCH_FILTERS_EFFECTSETTINGS_H

#include <cmath>
#include <cstdint>

namespace BrindleBench
{
  /// The filter settings the effect derives from its parameters.
  struct EffectSettings
  {
    std::int32_t sampling_rate;
    double memory;
    double slow_attack;
    double slow_release;
    double fast_attack;
    double fast_release;
    double threshold;
    double ratio;
    double softness;
  };

  /// Time factor of a t-millisecond constant, and of q percent of it.
  inline double time_factor(double milliseconds, double rate)
  {
    return std::exp(-1000 / (milliseconds * rate));
  }
  inline double time_factor(double milliseconds, double rate, double percent)
  {
    return std::exp(-1000 / (((milliseconds * rate) * percent) / 100));
  }

  /// Settings at the parameter defaults (Power 10 ms, Attack 10 ms, Attack Ratio 10 %,
  /// Release 10 ms, Release Ratio 100 %, Threshold -30 dB, Slope 2, Softness -2).
  inline EffectSettings default_effect_settings(std::int32_t sampling_rate = 44100)
  {
    const auto fs = static_cast<double>(sampling_rate);
    EffectSettings settings{};
    settings.sampling_rate = sampling_rate;
    settings.memory = std::exp(-1000 / (fs * 10.0));
    settings.slow_attack = time_factor(10.0, fs);
    settings.slow_release = time_factor(10.0, fs, 100.0);
    settings.fast_attack = time_factor(10.0, fs, 10.0);
    settings.fast_release = time_factor(10.0, fs);
    settings.threshold = std::pow(10.0, -30.0 / 10);
    settings.ratio = 2.0;
    settings.softness = std::pow(10.0, -2.0);
    return settings;
  }
}

#endif
