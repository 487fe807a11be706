#include "filters/dynamic/GainFilter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "filters/core/VectorLoops.h"

namespace Quor
{
  namespace
  {
    std::uint64_t checked_table_size(std::uint64_t size)
    {
      // Entries are indexed by 32-bit signed integers, and an empty table has no last entry.
      if(size == 0 || size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      {
        throw std::invalid_argument("Gain table size must be between 1 and 2147483647");
      }
      return size;
    }

    std::uint64_t checked_table_precision(std::uint64_t precision)
    {
      if(precision == 0)
      {
        throw std::invalid_argument("Gain table precision must be at least 1");
      }
      return precision;
    }
  }

  template<typename DataType_>
  GainFilter<DataType_>::GainFilter(std::int32_t channel_count, std::uint64_t size, std::uint64_t precision)
    : TypedBaseFilter<DataType_>(channel_count, channel_count)
    , RebuildClient(&GainFilter::serve_rebuild, &GainFilter::release_retired_tables)
    , table_size(checked_table_size(size))
    , table_precision(checked_table_precision(precision))
  {
    worker_enrolled = RebuildWorker::enrol(this);
  }

  template<typename DataType_>
  GainFilter<DataType_>::~GainFilter()
  {
    // The most-derived curve already waited; this only covers curves that did not.
    wait_for_rebuild();
    if(worker_enrolled)
    {
      RebuildWorker::leave(this);
    }
  }

  template<typename DataType_>
  void GainFilter<DataType_>::set_threshold(double threshold)
  {
    if(!(threshold > 0))
    {
      throw std::out_of_range("Threshold factor must be strictly positive value");
    }
    inverse_threshold = 1 / threshold;
  }

  template<typename DataType_>
  void GainFilter<DataType_>::set_ratio(double new_ratio)
  {
    if(!(new_ratio > 0))
    {
      throw std::out_of_range("Ratio factor must be higher than 0");
    }
    if(unchanged(ratio.load(), new_ratio))
    {
      return;
    }
    ratio.store(new_ratio);
    request_rebuild();
  }

  template<typename DataType_>
  bool GainFilter<DataType_>::unchanged(double current, double value) const
  {
    // A state load or a host's automation repeats values; the table depends on the bits.
    return table_wanted_once.load() && std::memcmp(&current, &value, sizeof(double)) == 0;
  }

  template<typename DataType_>
  bool GainFilter<DataType_>::shared_table_settings(std::vector<double>&) const
  {
    return false;
  }

  template<typename DataType_>
  void GainFilter<DataType_>::fill_entries(double* entries, std::uint64_t begin, std::uint64_t end) const
  {
    // The one loop every table is made by: the worker's and the immediate ones hold the
    // same bits for the same settings.
    const auto precision = static_cast<double>(table_precision);
    for(std::uint64_t k = begin; k < end; ++k)
    {
      entries[static_cast<std::size_t>(k)] = gain_at(static_cast<double>(k) / precision);
    }
  }

  template<typename DataType_>
  std::shared_ptr<const GainTable> GainFilter<DataType_>::make_table()
  {
    // Entries between two looks for a restart request.
    constexpr std::uint64_t kStretch = 256;
    for(;;)
    {
      // A restart asked for before this point is served by this pass: the settings
      // are read after it.
      rebuild_restart.exchange(false);
      GainTableKey key{typeid(*this), table_size, table_precision, {}};
      const bool shared = shared_table_settings(key.settings);
      if(shared)
      {
        if(std::shared_ptr<const GainTable> found = GainTableCache::find(key))
        {
          return found;
        }
      }
      auto table = std::make_shared<GainTable>(table_size);
      double* entries = table->entries.data();
      bool restarted = false;
      for(std::uint64_t begin = 0; begin < table_size; begin += kStretch)
      {
        if(rebuild_restart.load())
        {
          restarted = true;
          break;
        }
        fill_entries(entries, begin, std::min(table_size, begin + kStretch));
      }
      // A request during the last stretch: its settings may be in part of the table only.
      restarted = restarted || rebuild_restart.load();
      if(!restarted && shared)
      {
        // A setting stored whose request has not raised the restart yet: the table may
        // hold it in part, and must not be recorded as the table of the key's settings.
        GainTableKey now{key.curve, key.size, key.precision, {}};
        shared_table_settings(now.settings);
        restarted = !(now == key);
      }
      if(restarted)
      {
        continue;
      }
      if(shared)
      {
        return GainTableCache::insert(key, std::move(table));
      }
      return table;
    }
  }

  template<typename DataType_>
  void GainFilter<DataType_>::offer(std::shared_ptr<const GainTable> table)
  {
    std::vector<std::shared_ptr<const GainTable>> released;
    {
      std::lock_guard<std::mutex> lock(tables_mutex);
      if(std::find(held.begin(), held.end(), table) == held.end())
      {
        held.push_back(table);
      }
      newest = table;
      offered.store(table.get());
      move_unread_tables(released);
    }
    // Tables no curve holds any more are freed here, outside the lock.
  }

  template<typename DataType_>
  void GainFilter<DataType_>::release_retired_tables(RebuildClient& client)
  {
    static_cast<GainFilter&>(client).release_retired();
  }

  template<typename DataType_>
  void GainFilter<DataType_>::release_retired()
  {
    std::vector<std::shared_ptr<const GainTable>> released;
    std::lock_guard<std::mutex> lock(tables_mutex);
    move_unread_tables(released);
  }

  template<typename DataType_>
  void GainFilter<DataType_>::move_unread_tables(std::vector<std::shared_ptr<const GainTable>>& released)
  {
    // Neither the one processing reads nor the newest: nothing reads it any more.
    for(auto it = held.begin(); it != held.end();)
    {
      if(it->get() != active && *it != newest)
      {
        released.push_back(std::move(*it));
        it = held.erase(it);
      }
      else
      {
        ++it;
      }
    }
  }

  template<typename DataType_>
  void GainFilter<DataType_>::take_offered_table()
  {
    // One atomic load per block; the lock only when a new table waits, and only tried.
    if(offered.load() == active || !tables_mutex.try_lock())
    {
      return;
    }
    const GainTable* previous = active;
    active = offered.load();
    tables_mutex.unlock();
    if(previous != nullptr)
    {
      // The worker finds the flag at its next look: no system call here.
      release_wanted.store(true);
    }
  }

  template<typename DataType_>
  const double* GainFilter<DataType_>::get_gain_table() const
  {
    std::lock_guard<std::mutex> lock(tables_mutex);
    return newest ? newest->entries.data() : nullptr;
  }

  template<typename DataType_>
  void GainFilter<DataType_>::rebuild_table()
  {
    table_wanted_once.store(true);
    offer(make_table());
    rebuild_running.exchange(false);
  }

  // Ownership of a rebuild is the rebuild_running flag, taken by compare-and-swap. A
  // restart request can arrive after the rebuild's last look at rebuild_restart; two
  // re-checks make sure it is never lost:
  //  - the rebuild, after clearing rebuild_running, looks at rebuild_restart once more
  //    and, if set, takes the flag back and rebuilds again (unless a setter took it
  //    first and handed the worker a fresh rebuild, which reads the new settings anyway);
  //  - the setter, after raising rebuild_restart, looks at rebuild_running again and, if
  //    the rebuild has let go meanwhile, tries to take the flag itself.
  // Either the owner sees the restart or the setter sees the flag free, so some rebuild
  // always builds from the latest settings. No lock is held at any time.

  template<typename DataType_>
  void GainFilter<DataType_>::run_rebuilds()
  {
    do
    {
      rebuild_table();
    } while(reclaim_pending_restart());
    {
      std::lock_guard<std::mutex> lock(rebuild_done_mutex);
      rebuilds_pending.fetch_sub(1);
    }
    rebuild_done.notify_all();
  }

  template<typename DataType_>
  bool GainFilter<DataType_>::reclaim_pending_restart()
  {
    if(!rebuild_restart.load())
    {
      return false;
    }
    bool expected = false;
    return rebuild_running.compare_exchange_strong(expected, true);
  }

  template<typename DataType_>
  void GainFilter<DataType_>::request_rebuild()
  {
    table_wanted_once.store(true);
    if(immediate_rebuilds)
    {
      // A background pass still under way restarts with these settings rather than
      // finish with a table that holds them in part.
      if(rebuild_running.load())
      {
        rebuild_restart.store(true);
      }
      fill_immediate_table();
      shared_table_stale = true;
      return;
    }
    immediate_current = false;
    hand_to_worker();
  }

  template<typename DataType_>
  void GainFilter<DataType_>::hand_to_worker()
  {
    for(;;)
    {
      bool expected = false;
      if(rebuild_running.compare_exchange_strong(expected, true))
      {
        break;
      }
      rebuild_restart.exchange(true);
      if(rebuild_running.load())
      {
        return;
      }
    }
    // This call owns rebuild_running now and hands the rebuild to the worker.
    rebuilds_pending.fetch_add(1);
    if(!worker_enrolled)
    {
      // No thread to be had: build on this thread rather than leave the table stale.
      run_rebuilds();
      return;
    }
    // The worker finds the flag at its next look: no system call here.
    rebuild_wanted.store(true);
  }

  template<typename DataType_>
  void GainFilter<DataType_>::serve_rebuild(RebuildClient& client)
  {
    static_cast<GainFilter&>(client).run_rebuilds();
  }

  template<typename DataType_>
  void GainFilter<DataType_>::wait_for_rebuild()
  {
    if(worker_enrolled && rebuilds_pending.load() != 0)
    {
      RebuildWorker::wake();  // now rather than at its next look
    }
    {
      std::unique_lock<std::mutex> lock(rebuild_done_mutex);
      rebuild_done.wait(lock, [this] { return rebuilds_pending.load() == 0; });
    }
    // The newest table is the latest settings' now; the next block reads it whether or
    // not its try-lock would have found the table lock free.
    std::lock_guard<std::mutex> lock(tables_mutex);
    const GainTable* previous = active;
    active = offered.load();
    if(previous != nullptr && previous != active)
    {
      release_wanted.store(true);
    }
  }

  template<typename DataType_>
  void GainFilter<DataType_>::prepare_immediate_rebuilds()
  {
    if(!immediate_table)
    {
      immediate_table = std::make_unique<GainTable>(table_size);
    }
  }

  template<typename DataType_>
  void GainFilter<DataType_>::fill_immediate_table()
  {
    // Storage prepared ahead where the owner could; else made once here (see the header).
    prepare_immediate_rebuilds();
    fill_entries(immediate_table->entries.data(), 0, table_size);
    immediate_current = true;
  }

  template<typename DataType_>
  void GainFilter<DataType_>::set_immediate_rebuilds(bool immediate)
  {
    if(immediate == immediate_rebuilds)
    {
      return;
    }
    immediate_rebuilds = immediate;
    if(immediate)
    {
      // The table in place serves only when it surely holds the latest settings: no
      // rebuild runs and processing already reads the newest. Otherwise which table the
      // next block reads would depend on the worker's timing.
      if(!immediate_current && !table_settled())
      {
        fill_immediate_table();
      }
      return;
    }
    if(shared_table_stale)
    {
      // The worker makes the (shared) table of the settings reached meanwhile; the
      // curve's own table holds them and serves until it arrives.
      shared_table_stale = false;
      hand_to_worker();
    }
  }

  template<typename DataType_>
  bool GainFilter<DataType_>::table_settled() const
  {
    // While no rebuild runs, nothing offers a table (the owner is the one that starts
    // rebuilds), so the offered table is the latest settings'.
    return !rebuild_running.load() && active != nullptr && offered.load() == active;
  }

  template<typename DataType_>
  void GainFilter<DataType_>::compute_block(std::int64_t size)
  {
    // The flag first: once it reads clear, the table of the latest settings is offered.
    const bool rebuilding = rebuild_running.load();
    take_offered_table();
    const bool settled = !rebuilding && active != nullptr && offered.load() == active;  // as table_settled
    const double scale = inverse_threshold;
    // The curve's own table when it holds the latest settings and immediate rebuilds are
    // on or the worker's table is not in place yet; else the worker's once it is.
    const GainTable* table = nullptr;
    if(immediate_current && (immediate_rebuilds || !settled))
    {
      table = immediate_table.get();
    }
    else if(settled)
    {
      table = active;
    }
    if(table == nullptr)
    {
      for(std::int32_t c = 0; c < this->output_port_count; ++c)
      {
        const DataType* input = this->input_arrays[static_cast<std::size_t>(c)];
        DataType* output = this->output_arrays[static_cast<std::size_t>(c)];
        for(std::int64_t k = 0; k < size; ++k)
        {
          output[k] = static_cast<DataType>(gain_at(scale * static_cast<double>(input[k])));
        }
      }
      return;
    }
    const auto precision = static_cast<double>(table_precision);
    const double* entries = table->entries.data();
    const auto last = static_cast<std::uint32_t>(table_size - 1);
    for(std::int32_t c = 0; c < this->output_port_count; ++c)
    {
      vector_loops::look_up(this->output_arrays[static_cast<std::size_t>(c)], this->input_arrays[static_cast<std::size_t>(c)],
        scale, precision, entries, last, size);
    }
  }

  template class GainFilter<double>;
}
