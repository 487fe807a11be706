// The effect's twelve-filter graph wired by hand, against the fused loop of the same
// arithmetic that the benchmarks use as their yardstick.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench/filters/EffectSettings.h"
#include "bench/filters/FusedReference.h"
#include "bench/filters/HandWiredEffectGraph.h"
#include "bench/filters/TestSignal.h"

namespace
{
  using BrindleBench::default_effect_settings;
  using BrindleBench::FusedReference;
  using BrindleBench::HandWiredEffectGraph;

  TEST(EffectSettings, DefaultsAt44100)
  {
    const auto settings = default_effect_settings();
    // The factors are exp(-1000 / (rate * ms)): 10 ms at 44100 Hz gives exp(-1/441), and the fast
    // attack of 1 ms gives exp(-1/44.1). The tolerance is half a unit of the tenth decimal, the
    // last one written here.
    EXPECT_NEAR(settings.memory, 0.9977349953, 5e-11);
    EXPECT_NEAR(settings.slow_attack, 0.9977349953, 5e-11);
    EXPECT_NEAR(settings.slow_release, 0.9977349953, 5e-11);
    EXPECT_NEAR(settings.fast_attack, 0.9775794253, 5e-11);
    EXPECT_NEAR(settings.fast_release, 0.9977349953, 5e-11);
    // The power for -30 dB, 10^(-30/10). The softness of -2 likewise becomes 10^-2 below.
    EXPECT_DOUBLE_EQ(settings.threshold, 0.001);
    EXPECT_EQ(settings.ratio, 2.0);
    EXPECT_DOUBLE_EQ(settings.softness, 0.01);
  }

  TEST(EffectGraph, EqualsTheFusedLoopBitForBitAcrossChangingBlockSizes)
  {
    HandWiredEffectGraph graph;
    FusedReference fused;
    const std::vector<double> input = BrindleBench::percussive_signal(3 * 44100);
    std::vector<double> graph_transient(input.size()), graph_sustain(input.size());
    std::vector<double> fused_transient(input.size()), fused_sustain(input.size());
    // Grows, shrinks and drops to a single sample between blocks, so the samples each filter keeps
    // from the last block must survive every change of size. The list repeats about 15 times over
    // the three seconds.
    const std::size_t sizes[] = {64, 512, 4096, 1, 100, 4096, 37};
    std::size_t block = 0;
    // start advances inside the body, because the step is the size just processed, cut to what is
    // left at the end.
    for(std::size_t start = 0; start < input.size(); ++block)
    {
      const std::size_t size = std::min(sizes[block % 7], input.size() - start);
      graph.process(input.data() + start, graph_transient.data() + start, graph_sustain.data() + start, static_cast<std::int64_t>(size));
      fused.process(input.data() + start, fused_transient.data() + start, fused_sustain.data() + start, static_cast<std::int64_t>(size));
      start += size;
    }
    std::size_t onset_samples = 0;
    for(std::size_t k = 0; k < input.size(); ++k)
    {
      ASSERT_EQ(graph_transient[k], fused_transient[k]) << k;
      ASSERT_EQ(graph_sustain[k], fused_sustain[k]) << k;
      EXPECT_NEAR(graph_transient[k] + graph_sustain[k], input[k], 1e-15) << k;
      // Counts samples where the gain left 1. Without them both sides could agree on zeros
      // throughout and the equality would prove little.
      onset_samples += graph_transient[k] != 0 ? 1 : 0;
    }
    // The signal does move the gain away from unity.
    EXPECT_GT(onset_samples, 1000u);
  }

  TEST(EffectGraph, StepSplitsThenSettlesIntoTheSustainedOutput)
  {
    HandWiredEffectGraph graph;
    std::vector<double> input(44100, 1.0);
    input[0] = 0.0;
    std::vector<double> transient(input.size()), sustain(input.size());
    // 44100 samples in exactly 100 blocks of 441, so no short block is needed at the end.
    for(std::size_t start = 0; start < input.size(); start += 441)
    {
      graph.process(input.data() + start, transient.data() + start, sustain.data() + start, 441);
    }
    // Ten samples after the step the fast envelope is well ahead of the slow one, so part of the
    // signal goes to the transient output. By the end both have met and nearly all of it is
    // sustained.
    EXPECT_GT(transient[10], 0.1);
    EXPECT_LT(std::abs(transient.back()), 1e-3);
    EXPECT_GT(sustain.back(), 0.999);
  }

  TEST(EffectGraph, SilenceGivesExactZerosAndUnityGain)
  {
    HandWiredEffectGraph graph;
    const std::vector<double> input(512, 0.0);
    // Filled with 1 so that the zeros checked below must have been written by the graph.
    std::vector<double> transient(512, 1.0), sustain(512, 1.0);
    graph.process(input.data(), transient.data(), sustain.data(), 512);
    for(std::size_t k = 0; k < 512; ++k)
    {
      EXPECT_EQ(transient[k], 0.0);
      EXPECT_EQ(sustain[k], 0.0);
      // Looks inside the graph as well: equal envelopes give a difference of exactly 0, and the
      // curve has to turn that into exactly 1.
      EXPECT_EQ(graph.envelope_difference.get_output_array(0)[k], 0.0);
      EXPECT_EQ(graph.gain_curve.get_output_array(0)[k], 1.0);
    }
  }

  TEST(EffectGraph, SameArrayAsInputAndOutputGivesTheSameResult)
  {
    HandWiredEffectGraph separate;
    HandWiredEffectGraph in_place;
    const std::vector<double> input = BrindleBench::percussive_signal(2048);
    std::vector<double> transient(2048), sustain(2048);
    std::vector<double> shared = input;
    std::vector<double> shared_sustain(2048);
    separate.process(input.data(), transient.data(), sustain.data(), 2048);
    // The transient output overwrites the very array the input is read from. The sustain output
    // still needs the original samples, so the graph must have taken them before it writes.
    in_place.process(shared.data(), shared.data(), shared_sustain.data(), 2048);
    EXPECT_EQ(shared, transient);
    EXPECT_EQ(shared_sustain, sustain);
  }
}
