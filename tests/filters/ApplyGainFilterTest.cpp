// The gain application of ApplyGainFilter.
#include <gtest/gtest.h>

#include "filters/core/OneMinusFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"
#include "tests/filters/SignalFeeder.h"

using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  TEST(ApplyGainFilter, PortsComeInGainSignalPairs)
  {
    // Two channels need four inputs, a gain and a signal for each, but only one output per
    // channel.
    Quor::ApplyGainFilter<double> apply(2);
    EXPECT_EQ(apply.get_input_port_count(), 4);
    EXPECT_EQ(apply.get_output_port_count(), 2);
    EXPECT_EQ(apply.get_output_history_length(), 1);
  }

  TEST(ApplyGainFilter, MultipliesGainBySignalPerChannel)
  {
    Quor::ApplyGainFilter<double> apply(2);
    SignalFeeder feeder(apply);
    const Samples signal = {0.5, -0.25, 3};
    // The order is gain 0, signal 0, gain 1, signal 1. Both channels share one signal, so a
    // swapped or shifted port would show in the results.
    const auto outputs = feeder.feed({Samples{1, 0, -1}, signal, Samples{0, 1, 2}, signal});
    EXPECT_EQ(outputs[0], (Samples{0.5, -0.0, -3}));
    EXPECT_EQ(outputs[1], (Samples{0, -0.25, 6}));
  }

  TEST(ApplyGainFilter, GainAndComplementAddUpToTheSignal)
  {
    const Samples gains = {0.0, 0.125, 0.5, 1.0, 0.75};
    const Samples signal = {0.5, -0.25, 1.0, 0.3, -2.0};
    Quor::OneMinusFilter<double> one_minus(1);
    SignalFeeder complement_feeder(one_minus);
    // Wired as in the effect: the same signal is weighted once with g and once with 1 - g. For g =
    // 0.125 and x = -0.25 the outputs are -0.03125 and -0.21875, which add up to -0.25 again.
    const Samples complement = complement_feeder.feed(gains);
    Quor::ApplyGainFilter<double> apply(2);
    SignalFeeder feeder(apply);
    const auto outputs = feeder.feed({gains, signal, complement, signal});
    for(std::size_t k = 0; k < signal.size(); ++k)
    {
      EXPECT_DOUBLE_EQ(outputs[0][k] + outputs[1][k], signal[k]) << k;
    }
  }
}
