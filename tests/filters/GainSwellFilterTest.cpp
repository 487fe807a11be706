// The soft-knee curve of GainSwellFilter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "filters/dynamic/GainSwellFilter.h"
#include "tests/filters/SignalFeeder.h"
#include "tests/filters/TestFilters.h"

using QuorTest::message_of;
using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  using Curve = Quor::GainSwellFilter<double>;

  // Entry k holds the gain at level k / precision, so at precision 64 entry 96 stands for level
  // 1.5. After a setting changes, call wait_for_rebuild before this helper, or the table may still
  // be in the making. ASSERT_EQ leaves the helper at the first mismatch, but the calling test runs
  // on.
  void expect_table_matches_curve(const Curve& curve)
  {
    const auto precision = static_cast<double>(curve.get_table_precision());
    for(std::uint64_t k = 0; k < curve.get_table_size(); ++k)
    {
      ASSERT_EQ(curve.get_gain_table()[k], curve.gain_at(static_cast<double>(k) / precision)) << "entry " << k;
    }
  }

  TEST(GainSwellFilter, CurveValues)
  {
    struct Case
    {
      double level;
      double ratio;
      double softness;
      double gain;
    };
    // With d the level in decibels, the gain is 10^(-ratio * (d + sqrt(d * d + softness)) / 40).
    // Level 1 with softness 100 gives d = 0 and a knee of 10, so 10^-0.25 = 0.56234133. Far above
    // the knee the gain nears level^(-ratio / 2): level 4096 at ratio 1 gives 1/64.
    const Case cases[] = {
      {0.1, 1, 0.0001, 0.99999971},
      {1, 1, 0.0001, 0.99942452},
      {1, 1, 100, 0.56234133},
      {10, 1, 0.0001, 0.31622767},
      {10, 2, 0.0001, 0.09999994},
      {100, 1, 0.0001, 0.09999999},
      {4096, 1, 0.0001, 0.01562500},
    };
    for(const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << c.level << " " << c.ratio << " " << c.softness);
      Curve curve(1, 64, 64);
      curve.set_ratio(c.ratio);
      curve.set_softness(c.softness);
      // The expected gains carry eight decimals, so the tolerance is half a unit of the last one.
      EXPECT_NEAR(curve.gain_at(c.level), c.gain, 5e-9);
    }
  }

  TEST(GainSwellFilter, FollowsTheFormulaInItsOrderOfOperations)
  {
    Curve curve(1, 64, 64);
    curve.set_ratio(2);
    curve.set_softness(0.01);
    for(double level : {1e-6, 0.3, 1.0, 2.5, 77.0})
    {
      const double decibels = std::log10(level) * 10;
      const double knee = std::sqrt(decibels * decibels + 0.01);
      EXPECT_EQ(curve.gain_at(level), std::pow(10.0, ((knee + decibels) / -40) * 2.0)) << level;
    }
  }

  TEST(GainSwellFilter, UnityAtZeroAndBelowIt)
  {
    Curve curve(1, 64, 64);
    curve.set_ratio(10);
    curve.set_softness(1);
    // The logarithm of zero is minus infinity, which would turn the sum of knee and decibels into
    // NaN, and a negative level has no real logarithm. These levels therefore need an answer that
    // bypasses the formula.
    for(double level : {0.0, -0.0, -1e-18, -0.5, -std::numeric_limits<double>::infinity()})
    {
      EXPECT_EQ(curve.gain_at(level), 1.0) << level;
    }
  }

  TEST(GainSwellFilter, ConstructionBuildsTheTableSynchronously)
  {
    Curve curve(1, 262144, 64);
    EXPECT_FALSE(curve.is_rebuild_running());
    EXPECT_EQ(curve.get_softness(), 0.0001);
    EXPECT_EQ(curve.get_ratio(), 1.0);
    EXPECT_EQ(curve.get_gain_table()[0], 1.0);
    expect_table_matches_curve(curve);
    // The curve falls with the level: the last entry is the smallest gain.
    EXPECT_NEAR(curve.get_gain_table()[262143], 0.015625, 1e-6);
  }

  TEST(GainSwellFilter, ADeferredCurveSetToItsInitialValuesStillGetsItsTable)
  {
    Curve curve(1, 4096, 64, Quor::DeferredTable{});
    // The value does not change here, yet the call must still lead to a table, because a deferred
    // curve may have none so far.
    curve.set_softness(curve.get_softness());
    curve.wait_for_rebuild();
    ASSERT_NE(curve.get_gain_table(), nullptr);
    expect_table_matches_curve(curve);
  }

  TEST(GainSwellFilter, SettingsRebuildTheTable)
  {
    Curve curve(1, 262144, 64);
    curve.set_softness(1e-9);
    // This second change can arrive while the rebuild for the first is under way. After the wait
    // the table must reflect both settings.
    curve.set_ratio(2);
    curve.wait_for_rebuild();
    EXPECT_EQ(curve.get_softness(), 1e-9);
    EXPECT_EQ(curve.get_gain_table()[0], 1.0);
    expect_table_matches_curve(curve);
    curve.set_softness(0.5);
    curve.wait_for_rebuild();
    expect_table_matches_curve(curve);
  }

  TEST(GainSwellFilter, RejectedSoftnessChangesNothing)
  {
    Curve curve(1, 64, 64);
    for(double softness : {0.0, -1.0, std::nan("")})
    {
      EXPECT_EQ(message_of<std::out_of_range>([&] { curve.set_softness(softness); }), "Softness factor must be strictly positive value");
      EXPECT_EQ(curve.get_softness(), 0.0001);
      EXPECT_FALSE(curve.is_rebuild_running());
    }
  }

  TEST(GainSwellFilter, ProcessesThroughTheTable)
  {
    Curve curve(1, 262144, 64);
    curve.set_threshold(0.5);
    curve.set_ratio(2);
    curve.set_softness(0.01);
    curve.wait_for_rebuild();
    SignalFeeder feeder(curve);
    // The level is the input divided by the threshold: 0, 1 and 500. Times the precision of 64
    // these fall exactly on entries 0, 64 and 32000, which is why the outputs can be compared for
    // equality.
    const Samples output = feeder.feed(Samples{0.0, 0.5, 250});
    EXPECT_EQ(output[0], 1.0);
    EXPECT_EQ(output[1], curve.gain_at(1.0));
    EXPECT_EQ(output[2], curve.gain_at(500.0));
  }

  TEST(GainSwellFilter, DestructionWaitsForARunningRebuild)
  {
    for(int round = 0; round < 4; ++round)
    {
      auto curve = std::make_unique<Curve>(1, 262144, 64);
      curve->set_ratio(3);
      curve->set_softness(0.1);
      // The task still runs: destruction must wait before the table and settings go.
      curve.reset();
    }
    SUCCEED();
  }
}
