// Lookup table, settings and background rebuild of GainFilter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "tests/filters/SignalFeeder.h"
#include "tests/filters/TestCurves.h"
#include "tests/filters/TestFilters.h"

using QuorTest::GatedCurve;
using QuorTest::IdentityCurve;
using QuorTest::message_of;
using QuorTest::Samples;
using QuorTest::SignalFeeder;

namespace
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  // Entry k holds the curve at level k / precision, and the test curves give level times ratio.
  // With precision 4 and ratio 3, entry 2 must be 0.5 * 3 = 1.5. The comparison is exact.
  void expect_table_is(const Quor::GainFilter<double>& curve, double ratio)
  {
    const auto precision = static_cast<double>(curve.get_table_precision());
    for(std::uint64_t k = 0; k < curve.get_table_size(); ++k)
    {
      ASSERT_EQ(curve.get_gain_table()[k], static_cast<double>(k) / precision * ratio) << "entry " << k;
    }
  }

  // At ratio 1 an entry's value is its own level, so the output shows which entry was read. The
  // index is the input times 64, cut off towards zero; an index outside the table, or NaN, reads
  // the last entry. That includes negative inputs from -1/64 down.
  TEST(GainFilter, TableIndexRules)
  {
    IdentityCurve curve(262144, 64);
    SignalFeeder feeder(curve);
    const double last = 262143.0 / 64;
    struct Case
    {
      double input;
      double entry_value;
    };
    const Case cases[] = {
      {0.0, 0.0},
      {0.5, 0.5},
      {0.51, 0.5},  // 32.64 truncated
      {4095.99, 4095.984375},
      {4096, last},
      {5000, last},
      {1e300, last},
      {inf, last},
      {-0.01, 0.0},  // inside (-1/64, 0): entry 0
      {-0.015625, last},  // exactly -1/64
      {-0.02, last},
      {-1e300, last},
      {-inf, last},
      {nan, last},
    };
    for(const Case& c : cases)
    {
      SCOPED_TRACE(c.input);
      EXPECT_EQ(feeder.feed(Samples{c.input}), (Samples{c.entry_value}));
    }
  }

  // The input is multiplied by the inverse threshold before the lookup, so the table stays as it
  // is and no rebuild starts. 8191.01 becomes 4095.505, times 64 is 262112.32, and entry 262112
  // holds 4095.5.
  TEST(GainFilter, ThresholdScalesTheInput)
  {
    IdentityCurve curve(262144, 64);
    curve.set_threshold(2);
    EXPECT_EQ(curve.get_inverse_threshold(), 0.5);
    EXPECT_FALSE(curve.is_rebuild_running());
    SignalFeeder feeder(curve);
    EXPECT_EQ(feeder.feed(Samples{1, 8191.01}), (Samples{0.5, 4095.5}));
  }

  TEST(GainFilter, RejectedSettingsChangeNothing)
  {
    IdentityCurve curve(16, 4);
    // Gives the inverse threshold a value other than 1, so that a rejected call that resets it
    // would be noticed.
    curve.set_threshold(4);
    struct Case
    {
      void (Quor::GainFilter<double>::*set)(double);
      double value;
      const char* message;
    };
    const Case cases[] = {
      {&Quor::GainFilter<double>::set_threshold, 0, "Threshold factor must be strictly positive value"},
      {&Quor::GainFilter<double>::set_threshold, -3, "Threshold factor must be strictly positive value"},
      {&Quor::GainFilter<double>::set_threshold, nan, "Threshold factor must be strictly positive value"},
      {&Quor::GainFilter<double>::set_ratio, 0, "Ratio factor must be higher than 0"},
      {&Quor::GainFilter<double>::set_ratio, -1, "Ratio factor must be higher than 0"},
      {&Quor::GainFilter<double>::set_ratio, nan, "Ratio factor must be higher than 0"},
    };
    for(const Case& c : cases)
    {
      SCOPED_TRACE(c.message);
      EXPECT_EQ(message_of<std::out_of_range>([&] { (curve.*c.set)(c.value); }), c.message);
      EXPECT_EQ(curve.get_inverse_threshold(), 0.25);
      EXPECT_EQ(curve.get_ratio(), 1.0);
      EXPECT_FALSE(curve.is_rebuild_running());
    }
    expect_table_is(curve, 1.0);
  }

  // Both size limits are tried from outside: 0, and 2^31, which is one more than the largest size
  // allowed.
  TEST(GainFilter, UnsupportedTableShapesAreRefusedAtConstruction)
  {
    EXPECT_EQ(message_of<std::invalid_argument>([] { IdentityCurve(0, 64); }), "Gain table size must be between 1 and 2147483647");
    EXPECT_EQ(message_of<std::invalid_argument>([] { IdentityCurve(std::uint64_t(1) << 31, 64); }), "Gain table size must be between 1 and 2147483647");
    EXPECT_EQ(message_of<std::invalid_argument>([] { IdentityCurve(16, 0); }), "Gain table precision must be at least 1");
  }

  // The only entry is both the first and the last, so inputs inside, above and below the table all
  // read entry 0, which is 0.
  TEST(GainFilter, SingleEntryTable)
  {
    IdentityCurve curve(1, 1);
    SignalFeeder feeder(curve);
    EXPECT_EQ(feeder.feed(Samples{0.5, 7, -3}), (Samples{0, 0, 0}));
  }

  // The table may be compared only after the wait, since set_ratio returns while the worker may
  // still be writing.
  TEST(GainFilter, RatioChangeRebuildsInTheBackground)
  {
    IdentityCurve curve(4096, 64);
    curve.set_ratio(3);
    curve.wait_for_rebuild();
    EXPECT_FALSE(curve.is_rebuild_running());
    expect_table_is(curve, 3.0);
  }

  TEST(GainFilter, WaitingWithoutAnyRebuildReturnsAtOnce)
  {
    IdentityCurve curve(16, 4);
    curve.wait_for_rebuild();
    expect_table_is(curve, 1.0);
  }

  // The gate stops the worker at level 0.25, which is entry 1 at precision 4, so the rebuild stays
  // unfinished for as long as the test needs. Meanwhile the curve is computed directly: 0.51 gives
  // 1.02.
  TEST(GainFilter, WhileRebuildingOutputsAreExactCurveValues)
  {
    GatedCurve curve(16, 4);
    SignalFeeder feeder(curve);
    curve.close_at(0.25);
    curve.set_ratio(2);
    curve.wait_until_held();
    EXPECT_TRUE(curve.is_rebuild_running());
    // Unquantised, unclamped, negative levels included.
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.02, -0.6, 200}));
    curve.open();
    curve.wait_for_rebuild();
    EXPECT_FALSE(curve.is_rebuild_running());
    // Now the table answers: 0.51 reads entry 2, which is 0.5 * 2 = 1.0, while -0.3 and 100 fall
    // outside and read entry 15, which is 3.75 * 2 = 7.5.
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.0, 7.5, 7.5}));
  }

  // Three requests arrive while the worker is held. They cost one more pass together, not one
  // each: the held pass is given up and a second one builds ratio 5.
  TEST(GainFilter, RequestsDuringARebuildRestartItWithoutANewTask)
  {
    GatedCurve curve(16, 4);
    curve.close_at(0.25);
    curve.set_ratio(2);
    curve.wait_until_held();
    curve.set_ratio(3);
    curve.set_ratio(4);
    curve.set_ratio(5);
    curve.open();
    curve.wait_for_rebuild();
    EXPECT_EQ(curve.worker_thread_count(), 1u);
    EXPECT_EQ(curve.passes(), 2);
    expect_table_is(curve, 5.0);
  }

  TEST(GainFilter, RequestWhileTheLastEntryIsComputedIsNotLost)
  {
    // The task has made its last restart check and is computing the final entry.
    GatedCurve curve(16, 4);
    // 15 / 4 is the level of entry 15, the last of the 16.
    curve.close_at(15.0 / 4);
    curve.set_ratio(2);
    curve.wait_until_held();
    curve.set_ratio(7);
    curve.open();
    curve.wait_for_rebuild();
    EXPECT_EQ(curve.passes(), 2);
    expect_table_is(curve, 7.0);
  }

  // The wait between the two changes lets the first task end, so the second change cannot rely on
  // a running task to pick it up.
  TEST(GainFilter, RebuildAfterAFinishedOneStartsAFreshTask)
  {
    GatedCurve curve(16, 4);
    curve.set_ratio(2);
    curve.wait_for_rebuild();
    curve.set_ratio(6);
    curve.wait_for_rebuild();
    EXPECT_EQ(curve.passes(), 2);
    expect_table_is(curve, 6.0);
  }

  // Entries belong to levels, not to time, so a new sampling rate gives no reason to build them
  // again.
  TEST(GainFilter, RateChangeLeavesTheTableAlone)
  {
    IdentityCurve curve(16, 4);
    curve.set_ratio(2);
    curve.wait_for_rebuild();
    curve.set_input_sampling_rate(96000);
    curve.set_output_sampling_rate(96000);
    expect_table_is(curve, 2.0);
  }

  TEST(GainFilter, AnUnchangedSettingStartsNoRebuild)
  {
    // A state load or repeated automation stores the values the curve already has.
    GatedCurve curve(16, 4);
    curve.set_ratio(2);
    curve.wait_for_rebuild();
    curve.set_ratio(2);
    EXPECT_FALSE(curve.is_rebuild_running());
    curve.wait_for_rebuild();
    // Still the one pass from the first set_ratio.
    EXPECT_EQ(curve.passes(), 1);
    expect_table_is(curve, 2.0);
  }

  TEST(GainFilter, ImmediateRebuildsPutTheTableOfANewSettingInPlaceForTheNextBlock)
  {
    GatedCurve curve(16, 4);
    SignalFeeder feeder(curve);
    // Makes the storage ahead of time, so that the switch and the changes after it find it ready.
    curve.prepare_immediate_rebuilds();
    curve.set_immediate_rebuilds(true);
    // A rebuild on the worker would be held here; none runs.
    curve.close_at(0.25);
    curve.set_ratio(2);
    EXPECT_FALSE(curve.is_rebuild_running());
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.0, 7.5, 7.5}));
    curve.set_ratio(3);
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.5, 11.25, 11.25}));
    // passes() counts the worker's passes; both tables above were built without it.
    EXPECT_EQ(curve.passes(), 0);

    // Back to background rebuilds: the worker makes the shared table of ratio 3, and
    // until it arrives the curve's own table serves rather than the unquantised curve.
    curve.set_immediate_rebuilds(false);
    // No setting changed since the switch, so the worker can only be held here because the switch
    // itself started a rebuild.
    curve.wait_until_held();
    EXPECT_TRUE(curve.is_rebuild_running());
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.5, 11.25, 11.25}));
    curve.open();
    curve.wait_for_rebuild();
    expect_table_is(curve, 3.0);
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.5, 11.25, 11.25}));
  }

  TEST(GainFilter, SwitchingToImmediateRebuildsDuringARebuildBuildsTheLatestTableAtOnce)
  {
    GatedCurve curve(16, 4);
    SignalFeeder feeder(curve);
    curve.close_at(0.25);
    curve.set_ratio(2);
    curve.wait_until_held();
    // Storage not prepared: made here (a host that switched to offline unannounced).
    curve.set_immediate_rebuilds(true);
    // The worker is still held, yet the values are already those of the table for ratio 2, not the
    // direct 1.02, -0.6 and 200.
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.0, 7.5, 7.5}));
    curve.open();
    curve.wait_for_rebuild();
    EXPECT_EQ(feeder.feed(Samples{0.51, -0.3, 100}), (Samples{1.0, 7.5, 7.5}));
  }

  TEST(GainFilter, AnImmediateChangeRestartsTheBackgroundRebuildUnderWay)
  {
    // Left to finish, the worker's pass would hold the old ratio in its first entries
    // and the new one in the others.
    GatedCurve curve(16, 4);
    curve.close_at(0.25);
    curve.set_ratio(2);
    curve.wait_until_held();
    curve.set_immediate_rebuilds(true);
    curve.set_ratio(3);
    curve.open();
    curve.wait_for_rebuild();
    // The held pass and the one that replaced it; the second reads ratio 3 from its first entry
    // on.
    EXPECT_EQ(curve.passes(), 2);
    expect_table_is(curve, 3.0);
  }
}
