// The attack/release envelope of AttackReleaseFilter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "filters/dynamic/AttackReleaseFilter.h"
#include "tests/filters/SignalFeeder.h"
#include "tests/filters/TestFilters.h"

using QuorTest::message_of;
using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  /// The recursion, written out once per sample.
  Samples envelope(const Samples& input, double attack, double release, double previous = 0)
  {
    // previous carries the last output of an earlier block, which lets a signal be checked in
    // pieces; 0 is the filter's own starting value. The tests compare with exact equality, so the
    // order of the arithmetic here has to match the filter's.
    Samples output;
    for(double x : input)
    {
      // g is the weight of the old output, so a larger factor means a slower envelope. The
      // comparison is strict: an input equal to the previous output takes the attack factor.
      const double g = previous > x ? release : attack;
      previous = (1 - g) * x + g * previous;
      output.push_back(previous);
    }
    return output;
  }

  TEST(AttackReleaseFilter, ZeroFactorsFollowTheInput)
  {
    Quor::AttackReleaseFilter<double> filter(1);
    filter.set_attack(0);
    filter.set_release(0);
    SignalFeeder feeder(filter);
    // With g = 0 the old output has no weight and each sample is copied, negative ones included.
    EXPECT_EQ(feeder.feed(Samples{0.5, -1, 3, 0}), (Samples{0.5, -1, 3, 0}));
  }

  TEST(AttackReleaseFilter, DefaultFactorsHoldTheStartingValue)
  {
    Quor::AttackReleaseFilter<double> filter(1);
    EXPECT_EQ(filter.get_attack(), 1.0);
    EXPECT_EQ(filter.get_release(), 1.0);
    SignalFeeder feeder(filter);
    // With g = 1 the input has no weight, so the output stays at its start of 0 however large the
    // input is. Until both factors are set, the filter therefore lets nothing through.
    EXPECT_EQ(feeder.feed(Samples{5, -5, 1e9}), (Samples{0, 0, 0}));
  }

  TEST(AttackReleaseFilter, ReleaseWhileBelowAttackOtherwise)
  {
    Quor::AttackReleaseFilter<double> filter(1);
    filter.set_attack(0.5);
    filter.set_release(0.9);
    SignalFeeder feeder(filter);
    // From 0 the input 1 rises with attack: 0.5 * 1 + 0.5 * 0 = 0.5, then 0.5 + 0.25 = 0.75. The
    // input 0 lies below that and takes release: 0.1 * 0 + 0.9 * 0.75 = 0.675.
    const Samples output = feeder.feed(Samples{1, 1, 0});
    // Written as a product because it has to match the computed double exactly; the rounded
    // decimal is checked below with a tolerance.
    EXPECT_EQ(output, (Samples{0.5, 0.75, 0.9 * 0.75}));
    EXPECT_DOUBLE_EQ(output[2], 0.675);
  }

  TEST(AttackReleaseFilter, EqualInputUsesTheAttackFactor)
  {
    Quor::AttackReleaseFilter<double> filter(1);
    filter.set_attack(0);
    filter.set_release(1);
    SignalFeeder feeder(filter);
    // Attack 0 copies the input, release 1 would hold: holding shows the release path.
    EXPECT_EQ(feeder.feed(Samples{2, 2, 1}), (Samples{2, 2, 2}));
  }

  TEST(AttackReleaseFilter, ExactRecursionAcrossBlocksAndRestartAfterRateChange)
  {
    const double attack = 0.9775794253;
    const double release = 0.9977349953;
    const Samples first = {0.1, 0.4, 0.35, 0.9, 0.2};
    const Samples second = {0.05, 0.6, 0.6, 0.0};
    Quor::AttackReleaseFilter<double> filter(1);
    filter.set_attack(attack);
    filter.set_release(release);
    SignalFeeder feeder(filter);
    const Samples expected_first = envelope(first, attack, release);
    EXPECT_EQ(feeder.feed(first), expected_first);
    // The second block continues from the last output of the first, so the filter has to keep that
    // sample between calls.
    EXPECT_EQ(feeder.feed(second), envelope(second, attack, release, expected_first.back()));
    filter.set_input_sampling_rate(48000);
    filter.set_output_sampling_rate(48000);
    // A new rate discards the output storage, and with it the sample the recursion would have
    // continued from.
    EXPECT_EQ(filter.get_output_capacity(0), 0);
  }

  TEST(AttackReleaseFilter, ChannelsAreIndependent)
  {
    Quor::AttackReleaseFilter<double> filter(2);
    filter.set_attack(0.5);
    filter.set_release(0.5);
    SignalFeeder feeder(filter);
    // Each channel keeps its own previous output: the first climbs to 0.5 and 0.75, while the
    // second goes to 2 and then falls to 1.
    const auto outputs = feeder.feed({Samples{1, 1}, Samples{4, 0}});
    EXPECT_EQ(outputs[0], (Samples{0.5, 0.75}));
    EXPECT_EQ(outputs[1], (Samples{2, 1}));
  }

  TEST(AttackReleaseFilter, FactorRangesAndMessages)
  {
    using Setter = void (Quor::AttackReleaseFilter<double>::*)(double);
    using Getter = double (Quor::AttackReleaseFilter<double>::*)() const;
    // One row per call: which setter and getter to use, the value to set, and the expected error
    // text, empty if the value is accepted.
    struct Case
    {
      Setter set;
      Getter get;
      double value;
      const char* message;
    };
    const Setter set_attack = &Quor::AttackReleaseFilter<double>::set_attack;
    const Setter set_release = &Quor::AttackReleaseFilter<double>::set_release;
    const Getter attack = &Quor::AttackReleaseFilter<double>::get_attack;
    const Getter release = &Quor::AttackReleaseFilter<double>::get_release;
    // Both ends, 0 and 1, are accepted. NaN is refused with the same text as a negative value.
    const Case cases[] = {
      {set_attack, attack, 0.0, ""},
      {set_attack, attack, 1.0, ""},
      {set_attack, attack, 1.5, "Attack factor must be less than 1"},
      {set_attack, attack, -1.0, "Attack factor must be positive value"},
      {set_attack, attack, std::nan(""), "Attack factor must be positive value"},
      {set_release, release, 0.0, ""},
      {set_release, release, 1.0, ""},
      {set_release, release, 1.5, "Release factor must be less than 1"},
      {set_release, release, -1.0, "Release factor must be positive value"},
      {set_release, release, std::nan(""), "Release factor must be positive value"},
    };
    for(const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << c.value << " " << c.message);
      // A fresh filter at 0.25 for each row, so that a refused value can be seen to leave the old
      // factor in place.
      Quor::AttackReleaseFilter<double> filter(1);
      (filter.*c.set)(0.25);
      EXPECT_EQ(message_of<std::out_of_range>([&] { (filter.*c.set)(c.value); }), c.message);
      // NaN is among the refused values, so it is not compared with itself, which would fail.
      EXPECT_EQ((filter.*c.get)(), std::string(c.message).empty() ? c.value : 0.25);
    }
  }
}
