#ifndef BRINDLE_TESTS_FILTERS_TESTCURVES_H
#define BRINDLE_TESTS_FILTERS_TESTCURVES_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include "filters/dynamic/GainFilter.h"

namespace QuorTest
{
  /// Curve whose gain is level x ratio: table entry k holds k / precision x ratio, so an
  /// output tells which entry was read.
  class IdentityCurve : public Quor::GainFilter<double>
  {
  public:
    IdentityCurve(std::uint64_t table_size, std::uint64_t table_precision)
      : Quor::GainFilter<double>(1, table_size, table_precision)
    {
      rebuild_table();
    }
    ~IdentityCurve() override { wait_for_rebuild(); }

    double gain_at(double level) const override { return level * ratio.load(); }
  };

  /// Identity curve whose background rebuild can be held at one level, to observe the
  /// filter while a rebuild is in a known place.
  class GatedCurve : public Quor::GainFilter<double>
  {
  public:
    GatedCurve(std::uint64_t table_size, std::uint64_t table_precision)
      : Quor::GainFilter<double>(1, table_size, table_precision)
      , owner(std::this_thread::get_id())
    {
      rebuild_table();
    }

    ~GatedCurve() override
    {
      open();
      wait_for_rebuild();
    }

    double gain_at(double level) const override
    {
      if(std::this_thread::get_id() != owner)
      {
        std::unique_lock<std::mutex> lock(mutex);
        worker_threads.insert(std::this_thread::get_id());
        if(level == 0)
        {
          ++passes_started;
        }
        if(closed && level == gate_level)
        {
          arrived = true;
          changed.notify_all();
          changed.wait(lock, [this] { return !closed; });
        }
      }
      return level * ratio.load();
    }

    /// The next background evaluation at `level` waits until open() is called.
    void close_at(double level)
    {
      std::lock_guard<std::mutex> lock(mutex);
      gate_level = level;
      closed = true;
      arrived = false;
    }

    void wait_until_held()
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [this] { return arrived; });
    }

    void open()
    {
      std::lock_guard<std::mutex> lock(mutex);
      closed = false;
      changed.notify_all();
    }

    std::size_t worker_thread_count() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return worker_threads.size();
    }

    int passes() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return passes_started;
    }

  private:
    const std::thread::id owner;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::set<std::thread::id> worker_threads;
    mutable int passes_started = 0;
    mutable bool arrived = false;
    bool closed = false;
    double gate_level = -1;
  };
}

#endif
