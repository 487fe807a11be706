#ifndef QUOR_DYNAMIC_GAINFILTER_H
#define QUOR_DYNAMIC_GAINFILTER_H

#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Abstract gain curve read through a lookup table.
  ///
  /// Every input sample is multiplied by the inverse threshold and the curve is read
  /// at the result. The table holds the curve at the scaled levels k / table_precision;
  /// when a setting that shapes the curve changes, a background task rebuilds it while
  /// processing evaluates the curve directly. Setters, request_rebuild, wait_for_rebuild
  /// and processing must be called one at a time (the owner serialises them); the
  /// background task is the only other thread.
  template<typename DataType_>
  class GainFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    /// Throws std::invalid_argument for a table size outside 1 .. 2147483647 or a
    /// precision of 0.
    GainFilter(std::int32_t channel_count, std::uint64_t table_size, std::uint64_t table_precision);
    ~GainFilter() override;

    /// Threshold in the input's linear units, > 0; only scales the input, so the table
    /// stays as it is.
    void set_threshold(double threshold);
    /// Ratio of the curve, > 0; rebuilds the table.
    void set_ratio(double ratio);

    /// Fills the whole table from the current settings, starting over when a restart
    /// is requested meanwhile; clears rebuild_running at the end.
    virtual void rebuild_table();
    /// The curve's gain at one scaled level. Called from the processing thread and the
    /// rebuild task at once, so it only reads settings.
    virtual double gain_at(double level) const = 0;

    /// Blocks until no rebuild runs and the table is built from the latest settings
    /// (for offline renders that must be deterministic). Processing never calls it.
    void wait_for_rebuild();

    double get_inverse_threshold() const { return inverse_threshold; }
    double get_ratio() const { return ratio.load(); }
    bool is_rebuild_running() const { return rebuild_running.load(); }
    std::uint64_t get_table_size() const { return table_size; }
    std::uint64_t get_table_precision() const { return table_precision; }
    /// The table; stable to read only while no rebuild runs.
    const double* get_gain_table() const { return gain_table.data(); }

  protected:
    void compute_block(std::int64_t size) override;

    /// Starts a background rebuild, or asks the running one to start over. Every setter
    /// of a setting read by gain_at calls it right after storing the new value. It may
    /// run on the audio thread (host automation): after the first call, which starts the
    /// curve's rebuild thread, it neither allocates nor waits, it only signals that
    /// thread.
    void request_rebuild();

    double inverse_threshold = 1.0;
    std::atomic<double> ratio{1.0};

  private:
    static std::int32_t truncate_to_int32(double position);
    /// The entry a truncated position reads, with one comparison: positions inside
    /// the table read their own entry; negative ones (a level of -1 / precision or
    /// less), ones at or beyond the end, and INT32_MIN (not a number, or too large to
    /// convert) read the last entry. A level in (-1 / precision, 0) truncates to 0.
    std::uint32_t table_index(std::int32_t truncated) const
    {
      const auto index = static_cast<std::uint32_t>(truncated);
      return index < table_size ? index : static_cast<std::uint32_t>(table_size - 1);
    }

    void run_rebuilds();
    bool reclaim_pending_restart();
    void serve_rebuilds();

    // The curve's own rebuild thread, started by the first request and woken through
    // rebuild_wakeup (a post neither allocates nor blocks) for each rebuild handed to
    // it; rebuilds_pending counts those it has not finished, for wait_for_rebuild.
    std::thread rebuild_task;
    sem_t rebuild_wakeup;
    std::atomic<bool> rebuild_stop{false};
    std::atomic<long> rebuilds_pending{0};
    std::mutex rebuild_done_mutex;
    std::condition_variable rebuild_done;
    std::atomic<bool> rebuild_running{false};
    std::atomic<bool> rebuild_restart{false};
    std::uint64_t table_size;
    std::uint64_t table_precision;
    std::vector<double> gain_table;
  };

  extern template class GainFilter<double>;
}

#endif
