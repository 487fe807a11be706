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
  /// Immediate rebuilds (set_immediate_rebuilds, for offline renders): a setting change
  /// builds the table of the new settings at once, on the caller's thread, into storage
  /// of the curve's own prepared ahead, so that the next block reads it whatever the
  /// worker does. Each block then reads exactly the table of the settings it runs with.
  ///
  /// Setters, request_rebuild, wait_for_rebuild, the immediate-rebuild calls and
  /// processing must be called one at a time (the owner serialises them); the rebuild
  /// worker is the only other thread.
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

    /// Blocks until no rebuild runs and the table is built from the latest settings,
    /// and makes that table the one the next block reads (for offline renders that
    /// must be deterministic, and activation). Processing never calls it.
    void wait_for_rebuild();

    /// Makes the storage immediate rebuilds build into (a table's worth). Not on the
    /// audio thread: it allocates; once made, the storage stays until destruction.
    void prepare_immediate_rebuilds();
    /// Switches immediate rebuilds on or off; may run on the audio thread. Switching
    /// on builds the table of the current settings at once unless the one in place is
    /// already theirs; switching off hands later changes to the worker again (which
    /// also makes the shared table of the settings reached meanwhile), the curve's own
    /// table serving until the worker's arrives. Without prepared storage, switching
    /// on allocates it here: the hosts that switch to offline processing without a
    /// word beforehand (LV2 free-wheeling, a VST2 process level) pay for it once, in
    /// processing that is not real time.
    void set_immediate_rebuilds(bool immediate);
    bool has_immediate_rebuilds() const { return immediate_rebuilds; }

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

    /// Starts a background rebuild, or asks the running one to start over; with
    /// immediate rebuilds on, builds the table here instead. Every setter of a setting
    /// read by gain_at calls it right after storing the new value. It may run on the
    /// audio thread (host automation): it neither allocates nor waits nor makes a
    /// system call, it only raises a flag the rebuild worker polls.
    void request_rebuild();
    /// Whether storing `value` over `current` changes nothing the table depends on (the
    /// same bits, and a table made or asked for already): setters then skip the rebuild.
    bool unchanged(double current, double value) const;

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
    /// Starts a background rebuild or restarts the running one (request_rebuild's part
    /// without immediate rebuilds).
    void hand_to_worker();
    /// No rebuild runs and processing reads the newest table (owner's thread).
    bool table_settled() const;
    /// Builds (or finds) the table of the latest settings; restarts on request.
    std::shared_ptr<const GainTable> make_table();
    void offer(std::shared_ptr<const GainTable> table);
    /// Entries begin .. end of the table of the current settings.
    void fill_entries(double* entries, std::uint64_t begin, std::uint64_t end) const;
    /// The curve's own table, rebuilt in place from the current settings.
    void fill_immediate_table();
    /// Audio thread, at the start of a block: takes the newest offered table.
    void take_offered_table();

    bool worker_enrolled = false;
    // A table was made or asked for: until then even an unchanged setting asks.
    std::atomic<bool> table_wanted_once{false};

    // Immediate rebuilds. Only the owner's calls touch these (see the class comment).
    std::unique_ptr<GainTable> immediate_table;
    bool immediate_rebuilds = false;
    bool immediate_current = false;  // immediate_table holds the latest settings
    bool shared_table_stale = false; // settings changed since the worker last was asked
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
