// Gain tables shared between curves of the same class and settings, the process's one
// rebuild worker, and curves that start without a table.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <vector>

#include "filters/dynamic/GainSwellFilter.h"
#include "tests/filters/SignalFeeder.h"
#include "tests/filters/TestCurves.h"

namespace
{
  using Curve = Quor::GainSwellFilter<double>;
  using QuorTest::Samples;
  using QuorTest::SignalFeeder;

  // Linux lists one directory per thread of the process here. The comparison adds 1 for each name
  // that does not start with a dot, which leaves out "." and "..". The result is 0 if the
  // directory cannot be opened.
  int thread_count()
  {
    int count = 0;
    if(DIR* tasks = opendir("/proc/self/task"))
    {
      while(dirent* entry = readdir(tasks))
      {
        count += entry->d_name[0] != '.';
      }
      closedir(tasks);
    }
    return count;
  }

  // On return the curve has the table for these settings, so callers can compare table addresses
  // straight away.
  void set_curve(Curve& curve, double ratio, double softness)
  {
    curve.set_ratio(ratio);
    curve.set_softness(softness);
    curve.wait_for_rebuild();
  }

  TEST(GainTableSharing, CurvesWithTheSameSettingsShareOneTable)
  {
    Curve a(1, 4096, 64), b(1, 4096, 64), c(1, 4096, 64), other_shape(1, 2048, 64);
    // These checks compare addresses, not contents: equal pointers mean one table in memory.
    EXPECT_EQ(a.get_gain_table(), b.get_gain_table());  // both at the defaults
    set_curve(a, 2, 0.01);
    set_curve(b, 2, 0.01);
    set_curve(c, 2, 0.02);
    set_curve(other_shape, 2, 0.01);
    EXPECT_EQ(a.get_gain_table(), b.get_gain_table());
    // A different softness or a different size is enough to need a separate table.
    EXPECT_NE(a.get_gain_table(), c.get_gain_table());
    EXPECT_NE(a.get_gain_table(), other_shape.get_gain_table());
    // The shared table is the one a curve of its own would build.
    for(std::uint64_t k = 0; k < 4096; ++k)
    {
      ASSERT_EQ(b.get_gain_table()[k], b.gain_at(static_cast<double>(k) / 64)) << k;
    }
    // A change moves only the curve that changed.
    const double* shared = b.get_gain_table();
    set_curve(a, 3, 0.01);
    EXPECT_EQ(b.get_gain_table(), shared);
    EXPECT_EQ(b.get_gain_table()[4095], b.gain_at(4095.0 / 64));
  }

  TEST(GainTableSharing, CurvesThatDoNotSayWhatTheyReadKeepTheirOwn)
  {
    QuorTest::IdentityCurve a(16, 4), b(16, 4);
    // Same class, shape and settings, yet two tables: sharing is not automatic for every curve
    // class.
    EXPECT_NE(a.get_gain_table(), b.get_gain_table());
  }

  TEST(GainTableSharing, ProcessingReadsTheSwappedTable)
  {
    Curve a(1, 4096, 64), b(1, 4096, 64);
    // Built before the settings change, so a table pointer remembered from this moment would give
    // old gains below.
    SignalFeeder feeder_a(a), feeder_b(b);
    set_curve(a, 2, 0.01);
    set_curve(b, 2, 0.01);
    const Samples levels{0.0, 0.5, 3.0, 5000.0};
    // 0.5 and 3.0 fall exactly on entries 32 and 192, so the table returns gain_at unchanged; 5000
    // is beyond the table and reads the last entry, level 4095 / 64.
    const Samples expected{1.0, a.gain_at(0.5), a.gain_at(3.0), a.gain_at(4095.0 / 64)};
    EXPECT_EQ(feeder_a.feed(levels), expected);
    EXPECT_EQ(feeder_b.feed(levels), expected);
    set_curve(a, 4, 0.01);
    EXPECT_EQ(feeder_a.feed(levels)[1], a.gain_at(0.5));
    EXPECT_EQ(feeder_b.feed(levels), expected);
  }

  TEST(GainTableSharing, DeferredCurveEvaluatesDirectlyUntilItsFirstTable)
  {
    Curve curve(1, 4096, 64, Quor::DeferredTable{});
    SignalFeeder feeder(curve);
    EXPECT_EQ(curve.get_gain_table(), nullptr);
    EXPECT_FALSE(curve.is_rebuild_running());
    // 0.51 * 64 = 32.64, so a table lookup would have returned the gain of entry 32, level 0.5,
    // instead.
    EXPECT_EQ(feeder.feed(Samples{0.51}), Samples{curve.gain_at(0.51)});  // unquantised
    set_curve(curve, 2, 0.01);
    ASSERT_NE(curve.get_gain_table(), nullptr);
    EXPECT_EQ(feeder.feed(Samples{0.51}), Samples{curve.gain_at(32.0 / 64)});  // entry 32
  }

#ifdef __linux__
  TEST(GainTableSharing, OneWorkerThreadForEveryCurveWhileAnyLives)
  {
    // Counting relative to this baseline keeps threads that already run in the process out of the
    // result.
    const int before = thread_count();
    {
      std::vector<std::unique_ptr<Curve>> curves;
      for(int i = 0; i < 20; ++i)
      {
        curves.push_back(std::make_unique<Curve>(1, 1024, 64, Quor::DeferredTable{}));
        // A different ratio for each curve means each needs its own table, so all twenty requests
        // are real work.
        curves.back()->set_ratio(1 + i);
      }
      EXPECT_LE(thread_count(), before + 1);
      for(auto& curve : curves)
      {
        curve->wait_for_rebuild();
      }
    }
    // Checked right after the last curve is gone, so the worker must have ended by the time that
    // destructor returns.
    EXPECT_EQ(thread_count(), before);
  }
#endif
}
