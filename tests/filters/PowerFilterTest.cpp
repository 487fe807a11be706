// The running power estimate of PowerFilter.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "filters/dynamic/PowerFilter.h"
#include "tests/filters/SignalFeeder.h"
#include "tests/filters/TestFilters.h"

using QuorTest::message_of;
using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  // Compared in full with what set_memory throws, so rewording the exception there means changing
  // this text too.
  const char* const memory_message = "Memory factor must be a positive value less than 1 (so that it doesn't diverge)";

  // With zero memory the recursion m * y[k-1] + (1 - m) * x * x loses its first term and leaves x
  // * x, so -2 gives 4.
  TEST(PowerFilter, DefaultOutputsThePlainSquare)
  {
    Quor::PowerFilter<double> power(1);
    EXPECT_EQ(power.get_memory(), 0.0);
    // The one carried sample is the y[k-1] that the first sample of a block needs.
    EXPECT_EQ(power.get_output_history_length(), 1);
    SignalFeeder feeder(power);
    EXPECT_EQ(feeder.feed(Samples{1, -2, 3}), (Samples{1, 4, 9}));
  }

  TEST(PowerFilter, HalfMemoryFromARestingStart)
  {
    Quor::PowerFilter<double> power(1);
    power.set_memory(0.5);
    SignalFeeder feeder(power);
    // Each step is 0.5 * y[k-1] + 0.5 * 4, starting from y = 0: 2, then 1 + 2, 1.5 + 2 and 1.75 +
    // 2. These values are exact in binary, so comparing with EXPECT_EQ is sound.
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
    // The feeder already set this same rate, so the call itself drops the history, not a new
    // value. Had 3.9375 been carried, the next output would be 3.96875 instead of 2.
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
    // The second channel gives 0.5 * 0 + 0.5 * 16 = 8. If it picked up the 2 left by the first
    // channel it would give 9.
    EXPECT_EQ(outputs[1], (Samples{0, 8}));
  }

  TEST(PowerFilter, MemoryRange)
  {
    struct Case
    {
      double memory;
      bool accepted;
    };
    // NaN fails every ordered comparison, so a range check written as m < 0 || m >= 1 would let it
    // through; this case guards against that form.
    const Case cases[] = {{0.0, true}, {0.999, true}, {1.0, false}, {-0.1, false}, {1.5, false}, {std::nan(""), false}};
    for(const Case& c : cases)
    {
      SCOPED_TRACE(c.memory);
      Quor::PowerFilter<double> power(1);
      // A known value set beforehand lets the rejected cases show that a throwing set_memory
      // leaves the old one in place.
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
}
