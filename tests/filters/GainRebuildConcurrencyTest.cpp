// Gain-curve settings changed on one thread while another processes, as the effect's
// lock serialises them, with background rebuilds running and restarting meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench/filters/HandWiredEffectGraph.h"
#include "bench/filters/TestSignal.h"
#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/core/PipelineGlobalSinkFilter.h"
#include "filters/dynamic/GainSwellFilter.h"

namespace
{
  using Curve = Quor::GainSwellFilter<double>;

  // The record of what was last applied. The threshold is kept as its inverse because that is what
  // the curve reports.
  struct CurveSettings
  {
    double inverse_threshold;
    double ratio;
    double softness;
  };

  /// Changes the curve's settings `rounds` times under `lock`, with pauses from none to
  /// a few hundred microseconds so requests land early, late and right at the end of a
  /// rebuild. Returns the last settings applied.
  CurveSettings change_settings(Curve& curve, std::mutex& lock, int rounds, unsigned seed)
  {
    // A fixed seed repeats the same settings and pauses on each run; how they fall against the
    // other threads still varies.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> ratio(1.0, 10.0);
    // Drawn as a power of ten, so softness spreads evenly over the decades from 0.0001 to 1.
    std::uniform_real_distribution<double> softness_exponent(-4.0, 0.0);
    std::uniform_real_distribution<double> threshold_db(-60.0, -20.0);
    std::uniform_int_distribution<int> pause_us(0, 400);
    std::uniform_int_distribution<int> which(0, 2);
    // Starts from the curve's own values, since a round changes one setting and a short run might
    // leave another untouched.
    CurveSettings last{curve.get_inverse_threshold(), curve.get_ratio(), curve.get_softness()};
    for(int round = 0; round < rounds; ++round)
    {
      {
        // Held for the change alone and released before the pause; otherwise the processing thread
        // would be shut out while this one sleeps.
        std::lock_guard<std::mutex> guard(lock);
        switch(which(random))
        {
        case 0:
          last.ratio = ratio(random);
          curve.set_ratio(last.ratio);
          break;
        case 1:
          last.softness = std::pow(10.0, softness_exponent(random));
          curve.set_softness(last.softness);
          break;
        default:
        {
          // Divided by 10, not 20, so the factor is a power ratio: -60 to -20 dB become 1e-6 to
          // 1e-2.
          const double threshold = std::pow(10.0, threshold_db(random) / 10);
          curve.set_threshold(threshold);
          last.inverse_threshold = 1 / threshold;
        }
          break;
        }
      }
      // Above 300 the thread only yields, from 1 to 300 it sleeps that many microseconds, and at 0
      // it goes straight to the next change.
      const int pause = pause_us(random);
      if(pause > 300)
      {
        std::this_thread::yield();
      }
      else if(pause > 0)
      {
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
      }
    }
    return last;
  }

  /// After the run: the table equals a synchronous build from the last settings.
  void expect_table_built_from(const Curve& curve, const CurveSettings& settings)
  {
    // The threshold is left out on purpose: it scales the input before the lookup and must not
    // affect the entries. The fresh curve takes the same size and precision so that entries can be
    // compared one by one.
    Curve fresh(1, curve.get_table_size(), curve.get_table_precision());
    fresh.set_ratio(settings.ratio);
    fresh.set_softness(settings.softness);
    fresh.wait_for_rebuild();
    EXPECT_FALSE(curve.is_rebuild_running());
    EXPECT_EQ(curve.get_inverse_threshold(), settings.inverse_threshold);
    const auto precision = static_cast<double>(curve.get_table_precision());
    for(std::uint64_t k = 0; k < curve.get_table_size(); ++k)
    {
      // Both tables are held against the curve computed directly, so an error shared by the two
      // rebuilds would show as well. The comparison is exact because a table mixed from two
      // settings could differ by very little.
      const double expected = fresh.gain_at(static_cast<double>(k) / precision);
      ASSERT_EQ(curve.get_gain_table()[k], expected) << "entry " << k;
      ASSERT_EQ(fresh.get_gain_table()[k], expected) << "entry " << k;
    }
  }

  bool all_gains_valid(const std::vector<double>& gains)
  {
    for(double gain : gains)
    {
      // Written as a negation so that NaN fails too; asking for gain < 0 or gain > 1 would let it
      // through.
      if(!(gain >= 0 && gain <= 1))
      {
        return false;
      }
    }
    return true;
  }

  // The parameter is the number of table entries.
  class GainRebuildConcurrency : public testing::TestWithParam<std::uint64_t>
  {
  };

  // A reader, the curve, a writer and a sink form the smallest pipeline that can process blocks.
  // One thread drives it while the test's own thread changes the settings; at the end no change
  // may have been lost.
  TEST_P(GainRebuildConcurrency, TableEndsBuiltFromTheLastSettings)
  {
    const std::uint64_t table_size = GetParam();
    Curve curve(1, table_size, 64);
    // The null pointers are placeholders: the loop sets real buffers before it runs the sink.
    Quor::InPointerFilter<double> reader(nullptr, 1, 0, false);
    Quor::OutPointerFilter<double> writer(nullptr, 1, 0, false);
    Quor::PipelineGlobalSinkFilter sink;
    curve.set_input_port(0, &reader, 0);
    writer.set_input_port(0, &curve, 0);
    sink.add_filter(&writer);
    for(Quor::BaseFilter* filter : {static_cast<Quor::BaseFilter*>(&reader), static_cast<Quor::BaseFilter*>(&curve),
          static_cast<Quor::BaseFilter*>(&writer), static_cast<Quor::BaseFilter*>(&sink)})
    {
      filter->set_input_sampling_rate(44100);
      filter->set_output_sampling_rate(44100);
    }

    // Levels across the whole table and beyond, negatives included.
    std::vector<double> levels(512);
    for(std::size_t k = 0; k < levels.size(); ++k)
    {
      // Runs from -0.016 to 0.495. At a threshold of 1e-6 the top level becomes 495000, far beyond
      // the 4096 that the largest table covers.
      levels[k] = (static_cast<double>(k) - 16) * 1e-3;
    }
    std::mutex lock;
    std::atomic<bool> done{false};
    // Needs no atomic: while the thread runs only it touches the flag, and the test reads it after
    // the join.
    bool gains_valid = true;
    std::thread processing([&] {
      std::vector<double> gains(levels.size());
      while(!done.load())
      {
        std::this_thread::yield();  // lets the setter at the lock between blocks
        std::lock_guard<std::mutex> guard(lock);
        reader.set_pointer(levels.data(), static_cast<std::int64_t>(levels.size()));
        writer.set_pointer(gains.data(), static_cast<std::int64_t>(gains.size()));
        sink.process(static_cast<std::int64_t>(levels.size()));
        gains_valid = gains_valid && all_gains_valid(gains);
      }
    });
    const CurveSettings last = change_settings(curve, lock, 300, static_cast<unsigned>(table_size));
    // The flag must be set before the join, or the loop would never end.
    done.store(true);
    processing.join();
    EXPECT_TRUE(gains_valid);

    // The last change may still be in the worker's hands when the processing stops, so the table
    // is compared only after this wait.
    curve.wait_for_rebuild();
    expect_table_built_from(curve, last);
  }

  // A small table makes a pass so short that requests tend to land between passes or at their end;
  // a large one makes it long, so that they tend to land in the middle.
  INSTANTIATE_TEST_SUITE_P(TableSizes, GainRebuildConcurrency, testing::Values(1, 16, 4096, 262144));

  TEST(GainRebuildConcurrencyOffline, ImmediateRebuildsSwitchedOnAndOffWhileTheWorkerRebuilds)
  {
    // A host that goes offline and back (LV2 free-wheeling) in the middle of changes,
    // the worker's rebuilds running and restarting meanwhile.
    Curve curve(1, 4096, 64);
    // Done before the processing thread starts, so the storage is already there at its first
    // switch.
    curve.prepare_immediate_rebuilds();
    Quor::InPointerFilter<double> reader(nullptr, 1, 0, false);
    Quor::OutPointerFilter<double> writer(nullptr, 1, 0, false);
    Quor::PipelineGlobalSinkFilter sink;
    curve.set_input_port(0, &reader, 0);
    writer.set_input_port(0, &curve, 0);
    sink.add_filter(&writer);
    for(Quor::BaseFilter* filter : {static_cast<Quor::BaseFilter*>(&reader), static_cast<Quor::BaseFilter*>(&curve),
          static_cast<Quor::BaseFilter*>(&writer), static_cast<Quor::BaseFilter*>(&sink)})
    {
      filter->set_input_sampling_rate(44100);
      filter->set_output_sampling_rate(44100);
    }
    std::vector<double> levels(256);
    for(std::size_t k = 0; k < levels.size(); ++k)
    {
      levels[k] = static_cast<double>(k) * 0.25;
    }
    std::mutex lock;
    std::atomic<bool> done{false};
    bool gains_valid = true;
    std::thread processing([&] {
      std::vector<double> gains(levels.size());
      // A generator of its own, as the one in change_settings is in use on the other thread and is
      // not made for sharing.
      std::mt19937 random(12);
      while(!done.load())
      {
        std::this_thread::yield();
        std::lock_guard<std::mutex> guard(lock);
        // The mode switches on the processing thread, as the effect hears of it there.
        if(random() % 8 == 0)
        {
          curve.set_immediate_rebuilds(!curve.has_immediate_rebuilds());
        }
        reader.set_pointer(levels.data(), static_cast<std::int64_t>(levels.size()));
        writer.set_pointer(gains.data(), static_cast<std::int64_t>(gains.size()));
        sink.process(static_cast<std::int64_t>(levels.size()));
        gains_valid = gains_valid && all_gains_valid(gains);
      }
    });
    const CurveSettings last = change_settings(curve, lock, 200, 31);
    done.store(true);
    processing.join();
    EXPECT_TRUE(gains_valid);

    // The run can end in either mode. Background mode is chosen here because the worker then
    // brings the shared table, the one compared below, up to the last settings.
    curve.set_immediate_rebuilds(false);
    curve.wait_for_rebuild();
    expect_table_built_from(curve, last);
  }

  // The same changes inside the whole effect graph. The gains vary from block to block, so the
  // test checks what must hold for any gain: the transient and the sustain part add up to the
  // input.
  TEST(GainRebuildConcurrencyInGraph, EffectGraphKeepsSplittingWhileTheCurveChanges)
  {
    BrindleBench::HandWiredEffectGraph graph;
    const std::vector<double> input = BrindleBench::percussive_signal(44100);
    std::mutex lock;
    std::atomic<bool> done{false};
    bool outputs_add_up = true;
    std::thread processing([&] {
      std::vector<double> transient(512);
      std::vector<double> sustain(512);
      std::size_t start = 0;
      while(!done.load())
      {
        std::this_thread::yield();
        std::lock_guard<std::mutex> guard(lock);
        graph.process(input.data() + start, transient.data(), sustain.data(), 512);
        for(std::size_t k = 0; k < 512; ++k)
        {
          // Holds only if both parts of a sample were made with the same gain, so a curve read
          // twice with a change in between would show here.
          outputs_add_up = outputs_add_up && std::abs(transient[k] + sustain[k] - input[start + k]) <= 1e-15;
        }
        // Keeps start below size - 512, so that a full block can be read from it. With 44100
        // samples the step from 43520 to 44032 wraps to 444.
        start = (start + 512) % (input.size() - 512);
      }
    });
    // Changes the curve inside the graph directly, under the lock that the processing loop takes
    // for each block.
    const CurveSettings last = change_settings(graph.gain_curve, lock, 200, 7);
    done.store(true);
    processing.join();
    EXPECT_TRUE(outputs_add_up);
    graph.gain_curve.wait_for_rebuild();
    expect_table_built_from(graph.gain_curve, last);
  }
}
