// VolumeFilter, OneMinusFilter and SumFilter.
#include <gtest/gtest.h>

#include <cmath>

#include "filters/core/OneMinusFilter.h"
#include "filters/core/SumFilter.h"
#include "filters/core/VolumeFilter.h"
#include "tests/filters/SignalFeeder.h"

using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  TEST(VolumeFilter, PassesUnchangedUntilAVolumeIsSet)
  {
    Quor::VolumeFilter<double> volume(1);
    EXPECT_EQ(volume.get_volume(), 1.0);
    SignalFeeder feeder(volume);
    // 1e300 would show any detour through a narrower type, since it does not fit in a float.
    EXPECT_EQ(feeder.feed(Samples{0.25, -3, 1e300}), (Samples{0.25, -3, 1e300}));
  }

  TEST(VolumeFilter, MinusOneNegatesIncludingTheSignOfZero)
  {
    Quor::VolumeFilter<double> volume(1);
    volume.set_volume(-1.0);
    SignalFeeder feeder(volume);
    const Samples output = feeder.feed(Samples{0.25, 0.0});
    EXPECT_EQ(output[0], -0.25);
    EXPECT_EQ(output[1], 0.0);
    // -0.0 compares equal to 0.0, so the check above cannot see the sign; only signbit shows that
    // zero was really multiplied by -1.
    EXPECT_TRUE(std::signbit(output[1]));
  }

  TEST(VolumeFilter, ScalesEveryChannelByTheSameGain)
  {
    Quor::VolumeFilter<double> volume(2);
    volume.set_volume(0.5);
    SignalFeeder feeder(volume);
    // One volume serves both channels, yet each keeps its own samples: 4 becomes 2 in the first,
    // -8 becomes -4 in the second.
    const auto outputs = feeder.feed({Samples{2, 4}, Samples{-8, 1}});
    EXPECT_EQ(outputs[0], (Samples{1, 2}));
    EXPECT_EQ(outputs[1], (Samples{-4, 0.5}));
  }

  TEST(OneMinusFilter, MapsWithoutClamping)
  {
    Quor::OneMinusFilter<double> one_minus(2);
    SignalFeeder feeder(one_minus);
    // Inputs outside 0 to 1 are mapped like the others: 1.5 gives -0.5 and -1 gives 2. Limiting a
    // gain is left to whoever produces it.
    const auto outputs = feeder.feed({Samples{0.0, 1.0, 1.5}, Samples{0.25, -1, 2}});
    EXPECT_EQ(outputs[0], (Samples{1.0, 0.0, -0.5}));
    EXPECT_EQ(outputs[1], (Samples{0.75, 2, -1}));
  }

  TEST(SumFilter, AddsTheTwoInputs)
  {
    // Takes no channel count, as it has two inputs and one output from the start.
    Quor::SumFilter<double> sum;
    EXPECT_EQ(sum.get_input_port_count(), 2);
    EXPECT_EQ(sum.get_output_port_count(), 1);
    SignalFeeder feeder(sum);
    EXPECT_EQ(feeder.feed({Samples{0.5, 1}, Samples{-0.75, 2}})[0], (Samples{-0.25, 3}));
  }

  TEST(ArithmeticFilters, KeepNoHistory)
  {
    Quor::VolumeFilter<double> volume(1);
    Quor::OneMinusFilter<double> one_minus(1);
    Quor::SumFilter<double> sum;
    // The casts give the three different classes one common pointer type, which the braced list
    // needs for its element type to be deduced.
    for(const Quor::BaseFilter* filter : {static_cast<Quor::BaseFilter*>(&volume), static_cast<Quor::BaseFilter*>(&one_minus), static_cast<Quor::BaseFilter*>(&sum)})
    {
      EXPECT_EQ(filter->get_input_history_length(), 0);
      EXPECT_EQ(filter->get_output_history_length(), 0);
    }
  }

  TEST(ArithmeticFilters, EmptyBlockComputesNothing)
  {
    Quor::OneMinusFilter<double> one_minus(1);
    SignalFeeder feeder(one_minus);
    EXPECT_TRUE(feeder.feed(Samples{}).empty());
    // An empty block must not even allocate the output array, so a caller cannot count on one
    // being there after it.
    EXPECT_FALSE(one_minus.has_output_storage(0));
  }
}
