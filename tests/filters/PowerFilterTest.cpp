// The running power estimate of PowerFilter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "filters/dynamic/PowerFilter.h"
#include "tests/filters/SignalFeeder.h"
#include "tests/filters/TestFilters.h"

using QuorTest::message_of;
using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  const char* const memory_message = "Memory factor must be a positive value less than 1 (so that it doesn't diverge)";

  TEST(PowerFilter, DefaultOutputsThePlainSquare)
  {
    Quor::PowerFilter<double> power(1);
    EXPECT_EQ(power.get_memory(), 0.0);
    EXPECT_EQ(power.get_output_history_length(), 1);
    SignalFeeder feeder(power);
    EXPECT_EQ(feeder.feed(Samples{1, -2, 3}), (Samples{1, 4, 9}));
  }

  TEST(PowerFilter, HalfMemoryFromARestingStart)
  {
    Quor::PowerFilter<double> power(1);
    power.set_memory(0.5);
    SignalFeeder feeder(power);
    // Each output is 0.5 * previous + 0.5 * 4, with 0 as the first previous value: 2, then 1 + 2 =
    // 3, 1.5 + 2 = 3.5 and 1.75 + 2 = 3.75, closing in on the square 4.
    EXPECT_EQ(feeder.feed(Samples{2, 2, 2, 2}), (Samples{2, 3, 3.5, 3.75}));
  }

  TEST(PowerFilter, ContinuesAcrossBlocksAndRestartsAfterARateChange)
  {
    Quor::PowerFilter<double> power(1);
    power.set_memory(0.5);
    SignalFeeder feeder(power);
    EXPECT_EQ(feeder.feed(Samples{2, 2}), (Samples{2, 3}));
    EXPECT_EQ(feeder.feed(Samples{2}), (Samples{3.5}));
    // A larger block enlarges the storage and still carries the last output.
    EXPECT_EQ(feeder.feed(Samples{2, 2, 2}), (Samples{3.75, 3.875, 3.9375}));
    // The feeder has already set this same rate, so the call itself drops the history, with no new
    // value needed. A carried output would give 0.5 * 3.9375 + 2 = 3.96875 next, not 2.
    power.set_output_sampling_rate(44100);
    EXPECT_EQ(feeder.feed(Samples{2}), (Samples{2}));
  }

  TEST(PowerFilter, ExactOrderOfOperations)
  {
    // ((1 - m) * x) * x, then m * y[k-1] added: another grouping rounds differently.
    const double memory = 0.9977349953;
    const Samples input = {0.3, -0.7, 0.1, 0.9};
    Quor::PowerFilter<double> power(1);
    power.set_memory(memory);
    SignalFeeder feeder(power);
    const Samples output = feeder.feed(input);
    double previous = 0;
    for(std::size_t k = 0; k < input.size(); ++k)
    {
      previous = memory * previous + ((1 - memory) * input[k]) * input[k];
      EXPECT_EQ(output[k], previous) << k;
    }
  }

  TEST(PowerFilter, ChannelsAreIndependent)
  {
    Quor::PowerFilter<double> power(2);
    power.set_memory(0.5);
    SignalFeeder feeder(power);
    const auto outputs = feeder.feed({Samples{2, 2}, Samples{0, 4}});
    EXPECT_EQ(outputs[0], (Samples{2, 3}));
    // The second channel starts from its own zero: 0, then 0.5 * 0 + 0.5 * 16 = 8.
    EXPECT_EQ(outputs[1], (Samples{0, 8}));
  }

  TEST(PowerFilter, MemoryRange)
  {
    struct Case
    {
      double memory;
      bool accepted;
    };
    // Zero is inside the range and 1 is outside. NaN makes every ordered comparison false, so a
    // check for memory < 0 or memory >= 1 would let it through.
    const Case cases[] = {{0.0, true}, {0.999, true}, {1.0, false}, {-0.1, false}, {1.5, false}, {std::nan(""), false}};
    for(const Case& c : cases)
    {
      SCOPED_TRACE(c.memory);
      Quor::PowerFilter<double> power(1);
      // This differs from the default and from each case below, so a rejected call that still
      // stored or reset the memory would show.
      power.set_memory(0.25);
      const std::string message = message_of<std::out_of_range>([&] { power.set_memory(c.memory); });
      if(c.accepted)
      {
        EXPECT_EQ(message, "");
        EXPECT_EQ(power.get_memory(), c.memory);
      }
      else
      {
        EXPECT_EQ(message, memory_message);
        EXPECT_EQ(power.get_memory(), 0.25);
      }
    }
  }

  // Unlike ==, this tells 0.0 from -0.0 and accepts identical NaN patterns. The sizes are compared
  // first so that memcmp stays within both arrays.
  bool same_bits(const Samples& a, const Samples& b)
  {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  }

  TEST(PowerFilter, ASampleThatIsNotANumberOrInfiniteCountsAsSilence)
  {
    // Once in the recursion it stayed there for good: every later power was not a
    // number, or infinite.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN()};
    // Zero memory needs testing too: 0 * NaN and 0 * infinity are both NaN, so a bad previous
    // output would spoil the next one even there.
    for(const double memory : {0.0, 0.5, 0.9977349953})
    {
      for(const double sample : bad)
      {
        SCOPED_TRACE(testing::Message() << "memory " << memory << ", sample " << sample);
        Quor::PowerFilter<double> dirty(1), clean(1);
        dirty.set_memory(memory);
        clean.set_memory(memory);
        SignalFeeder dirty_feeder(dirty), clean_feeder(clean);
        // Bad samples sit in the middle and at the end, so they are tested both ahead of later
        // samples in the block and as the source of the output stored for the next block.
        EXPECT_TRUE(same_bits(dirty_feeder.feed(Samples{0.3, sample, -0.7, sample, sample}),
          clean_feeder.feed(Samples{0.3, 0.0, -0.7, 0.0, 0.0})));
        // And in the next block, from the stored last output.
        EXPECT_TRUE(same_bits(dirty_feeder.feed(Samples{0.9, -0.1}), clean_feeder.feed(Samples{0.9, -0.1})));
      }
    }
  }

  TEST(PowerFilter, AnyFiniteSampleLeavesThePowerFiniteAndOrdinaryOnesKeepTheirBits)
  {
    // A magnitude above 2^32 counts as 2^32; the square of one above about 1.3e154
    // overflowed to infinity before.
    const double largest = Quor::PowerFilter<double>::largest_magnitude;
    EXPECT_EQ(largest, std::ldexp(1.0, 32));
    struct Case
    {
      double sample;
      double counts_as;
    };
    const double maximum = std::numeric_limits<double>::max();
    // Squaring drops the sign, so -0.25 counts as 0.25. The nextafter case is 2^32 + 2^-20, the
    // smallest double that gets cut.
    const Case cases[] = {{0.25, 0.25}, {-0.25, 0.25}, {1e9, 1e9}, {largest, largest}, {-largest, largest},
      {std::nextafter(largest, maximum), largest}, {1.3e154, largest}, {-1e200, largest}, {maximum, largest},
      {-maximum, largest}, {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()}};
    const double memory = 0.9999;  // the slowest decay: the power sums most terms
    for(const Case& c : cases)
    {
      SCOPED_TRACE(c.sample);
      Quor::PowerFilter<double> power(1), expected(1);
      power.set_memory(memory);
      expected.set_memory(memory);
      SignalFeeder feeder(power), expected_feeder(expected);
      // After n equal samples the power has reached 1 - memory^n of its limit. 0.9999^50000 is
      // about 0.0067, so the run ends near 99.3% of the squared sample.
      const Samples run(50000, c.sample), counted(50000, c.counts_as);
      const Samples output = feeder.feed(run);
      EXPECT_TRUE(same_bits(output, expected_feeder.feed(counted)));
      for(double y : output)
      {
        ASSERT_TRUE(std::isfinite(y));
        // The weights memory and 1 - memory sum to 1, so an output cannot pass the largest square,
        // 2^64, except by rounding, which the factor leaves room for.
        ASSERT_LE(y, largest * largest * (1 + 1e-9));
      }
    }
  }
}
