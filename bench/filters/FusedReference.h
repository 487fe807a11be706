/*
 * Turns one input into a transient and a sustain output by following the signal's power with a
 * slow and a fast envelope and looking up a gain from their difference. The constructor prepares
 * the gain table, and process then reads it directly. Power and envelopes persist between calls,
 * so consecutive blocks form one stream until reset is called.
 */
#ifndef BRINDLE_BENCH_FILTERS_FUSEDREFERENCE_H
#define BRINDLE_BENCH_FILTERS_FUSEDREFERENCE_H

#include <cstdint>

#include "bench/filters/EffectSettings.h"
#include "filters/dynamic/GainSwellFilter.h"

namespace BrindleBench
{
  /// The arithmetic of the effect's graph in one loop, in the same order of operations,
  /// so its outputs equal the graph's bit for bit: the yardstick for the graph's speed.
  class FusedReference
  {
  public:
    explicit FusedReference(const EffectSettings& settings = default_effect_settings())
      : settings(settings)
    {
      curve.set_threshold(settings.threshold);
      curve.set_ratio(settings.ratio);
      curve.set_softness(settings.softness);
      // process indexes the raw table without any check of its own, so the rebuild started by the
      // settings has to be finished first.
      curve.wait_for_rebuild();
    }

    /// Restarts the power estimate and both envelopes from 0.
    void reset()
    {
      power = 0;
      slow = 0;
      fast = 0;
    }

    void process(const double* input, double* transient, double* sustain, std::int64_t frames)
    {
      const double memory = settings.memory;
      const double memory_complement = 1 - settings.memory;
      const double slow_attack = settings.slow_attack;
      const double slow_release = settings.slow_release;
      const double slow_attack_complement = 1 - settings.slow_attack;
      const double slow_release_complement = 1 - settings.slow_release;
      const double fast_attack = settings.fast_attack;
      const double fast_release = settings.fast_release;
      const double fast_attack_complement = 1 - settings.fast_attack;
      const double fast_release_complement = 1 - settings.fast_release;
      const double inverse_threshold = curve.get_inverse_threshold();
      const auto precision = static_cast<double>(curve.get_table_precision());
      const auto end = static_cast<double>(curve.get_table_size());
      const double* table = curve.get_gain_table();
      const double last = table[curve.get_table_size() - 1];
      // The recursions run on locals and are stored back after the loop, so cutting a stream into
      // different block sizes gives the same output.
      double p = power;
      double s = slow;
      double f = fast;
      for(std::int64_t k = 0; k < frames; ++k)
      {
        const double x = input[k];
        // Keep the grouping: memory_complement * (x * x) can round differently and would break the
        // bit-for-bit match.
        p = memory * p + (memory_complement * x) * x;
        // Whole branches, as in the envelope filter: predicted, they keep the
        // comparisons off the recursions' dependency chains.
        if(s > p)
        {
          s = slow_release_complement * p + slow_release * s;
        }
        else
        {
          s = slow_attack_complement * p + slow_attack * s;
        }
        if(f > p)
        {
          f = fast_release_complement * p + fast_release * f;
        }
        else
        {
          f = fast_attack_complement * p + fast_attack * f;
        }
        // Written as a multiply by -1 and an add, like the graph's steps. With the default
        // factors, one sample of power 1 from rest lifts f to about 0.0224 and s to about 0.0023,
        // a difference near 0.020.
        const double difference = f + -1.0 * s;
        const double position = (inverse_threshold * difference) * precision;
        // The range is tested before the cast, since converting an out-of-range double to an
        // integer is undefined. Positions between -1 and 0 truncate to entry 0; anything at or
        // below -1, at or past the end, or NaN takes the last entry. With an inverse threshold of
        // 1000 and a precision of 64, a difference of 0.002 reads entry 128.
        const double gain = (position > -1.0 && position < end) ? table[static_cast<std::int32_t>(position)] : last;
        // The two gains add up to 1, so the outputs sum to the input apart from rounding.
        transient[k] = (1 - gain) * x;
        sustain[k] = gain * x;
      }
      power = p;
      slow = s;
      fast = f;
    }

  private:
    EffectSettings settings;
    // Uses the same arguments as the table benchmark of the gain filter, so both read a table of
    // the same shape.
    Quor::GainSwellFilter<double> curve{1, 262144, 64};
    double power = 0;
    double slow = 0;
    double fast = 0;
  };
}

#endif
