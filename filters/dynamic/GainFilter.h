#ifndef QUOR_DYNAMIC_GAINFILTER_H
#define QUOR_DYNAMIC_GAINFILTER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "filters/core/TypedBaseFilter.h"
#include "filters/dynamic/GainTable.h"
#include "filters/dynamic/RebuildWorker.h"

namespace Quor
{
  /// Tag for a curve that starts without a table: it evaluates the curve directly until
  /// its first setting change has brought one (from another curve with the same
  /// settings, or built in the background).
  struct DeferredTable
  {
  };

  /// Abstract gain curve read through a lookup table.
  ///
  /// Every input sample is multiplied by the inverse threshold and the curve is read
  /// at the result. The table holds the curve at the scaled levels k / table_precision;
  /// when a setting that shapes the curve changes, the process's rebuild worker makes
  /// a new table while processing evaluates the curve directly, and the audio thread
  /// swaps the new table in at the start of a block. Tables are immutable; curves of
  /// the same class and settings that say so (shared_table_settings) share one.
  ///
  /// Setters, request_rebuild, wait_for_rebuild and processing must be called one at a
  /// time (the owner serialises them); the rebuild worker is the only other thread.
  template<typename DataType_>
  class GainFilter : public TypedBaseFilter<DataType_>, private RebuildClient
  {
  public:
    using DataType = DataType_;

    /// Throws std::invalid_argument for a table size outside 1 .. 2147483647 or a
    /// precision of 0. Makes no table: the derived curve builds the first one.
    GainFilter(std::int32_t channel_count, std::uint64_t table_size, std::uint64_t table_precision);
    ~GainFilter() override;

    /// Threshold in the input's linear units, > 0; only scales the input, so the table
    /// stays as it is.
    void set_threshold(double threshold);
    /// Ratio of the curve, > 0; rebuilds the table.
    void set_ratio(double ratio);

    /// Makes the table of the current settings (taken from another curve with the same
    /// settings, or built here, starting over when a restart is requested meanwhile),
    /// offers it to processing, and clears rebuild_running at the end.
    virtual void rebuild_table();
    /// The curve's gain at one scaled level. Called from the processing thread and the
    /// rebuild worker at once, so it only reads settings.
    virtual double gain_at(double level) const = 0;
    /// The settings gain_at reads, for sharing tables with curves of the same class:
    /// false (the default) keeps this curve's tables to itself.
    virtual bool shared_table_settings(std::vector<double>& settings) const;

    /// Blocks until no rebuild runs and the table is built from the latest settings
    /// (for offline renders that must be deterministic). Processing never calls it.
    void wait_for_rebuild();

    double get_inverse_threshold() const { return inverse_threshold; }
    double get_ratio() const { return ratio.load(); }
    bool is_rebuild_running() const { return rebuild_running.load(); }
    std::uint64_t get_table_size() const { return table_size; }
    std::uint64_t get_table_precision() const { return table_precision; }
    /// The newest table (null before the first); stable to read only while no rebuild
    /// runs. Not on the audio thread.
    const double* get_gain_table() const;

  protected:
    void compute_block(std::int64_t size) override;

    /// Starts a background rebuild, or asks the running one to start over. Every setter
    /// of a setting read by gain_at calls it right after storing the new value. It may
    /// run on the audio thread (host automation): it neither allocates nor waits, it
    /// only raises a flag and wakes the rebuild worker.
    void request_rebuild();

    double inverse_threshold = 1.0;
    std::atomic<double> ratio{1.0};

  private:
    static void serve_rebuild(RebuildClient& client);
    static void release_retired_tables(RebuildClient& client);
    void release_retired();
    /// With tables_mutex held: moves the held tables nothing reads into `released`.
    void move_unread_tables(std::vector<std::shared_ptr<const GainTable>>& released);
    void run_rebuilds();
    bool reclaim_pending_restart();
    /// Builds (or finds) the table of the latest settings; restarts on request.
    std::shared_ptr<const GainTable> make_table();
    void offer(std::shared_ptr<const GainTable> table);
    /// Audio thread, at the start of a block: takes the newest offered table.
    void take_offered_table();

    bool worker_enrolled = false;
    std::atomic<bool> rebuild_running{false};
    std::atomic<bool> rebuild_restart{false};
    std::uint64_t table_size;
    std::uint64_t table_precision;

    // The tables: `held` keeps alive every table the curve may still read; `newest` is
    // the last one made, `offered` the same for the audio thread, which moves `active`
    // to it at a block start with a try-lock (never waiting). The worker lets go of
    // the others afterwards.
    mutable std::mutex tables_mutex;
    std::vector<std::shared_ptr<const GainTable>> held;
    std::shared_ptr<const GainTable> newest;
    std::atomic<const GainTable*> offered{nullptr};
    const GainTable* active = nullptr;

    // Rebuilds handed over and not yet finished, for wait_for_rebuild.
    std::atomic<long> rebuilds_pending{0};
    std::mutex rebuild_done_mutex;
    std::condition_variable rebuild_done;
  };

  extern template class GainFilter<double>;
}

#endif
