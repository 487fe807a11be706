#ifndef QUOR_CORE_PIPELINEGLOBALSINKFILTER_H
#define QUOR_CORE_PIPELINEGLOBALSINKFILTER_H

#include <array>
#include <cstdint>
#include <vector>

#include "filters/core/BaseFilter.h"

namespace Quor
{
  /// Drives a graph: one pull cycle over all its terminal filters per block, in
  /// registration order, so a filter upstream of several of them runs once.
  class PipelineGlobalSinkFilter : public BaseFilter
  {
  public:
    PipelineGlobalSinkFilter();
    ~PipelineGlobalSinkFilter() override;

    /// Registers a terminal filter (non-owning); a second registration changes nothing.
    void add_filter(BaseFilter* filter);

    std::int32_t sample_type() const override;

    const std::vector<BaseFilter*>& get_terminal_filters() const { return terminal_filters; }

  protected:
    void compute_block(std::int64_t size) override;
    void gather_inputs(std::int64_t size) override;
    void reserve_outputs(std::int64_t size) override;

  private:
    /// The pull through every terminal filter, depth first, then the order it took.
    void pull_and_record(std::int64_t size);
    /// Appends `filter` after its upstream filters, depth first in port order, as the
    /// pull visits them: false when the record is full.
    bool record_upstream_first(BaseFilter* filter);
    /// When the recorded order holds (same graph generation, every filter idle), marks
    /// its filters pending, as a walk would, and returns true.
    bool mark_recorded_pending();
    /// Orders the recorded filters for replaying them (see replay_order).
    void plan_replay();
    void add_replay_run(BaseFilter* const* filters, std::size_t count, bool in_pieces);
    void replay(std::int64_t size);
    void run_in_pieces(BaseFilter* const* filters, std::size_t count, std::int64_t size);

    std::vector<BaseFilter*> terminal_filters;

    // The order in which the last full pull computed the filters. While the graph does
    // not change and every filter in it runs at the sink's rate, a cycle replays it
    // instead of walking the graph: the same filters, in the same order, each once.
    static constexpr std::size_t max_recorded_filters = 64;
    std::array<BaseFilter*, max_recorded_filters> recorded_order{};
    std::size_t recorded_count = 0;
    std::uint64_t recorded_generation = 0;
    bool recording_valid = false;

    // The order replayed: the recorded one, except that filters which run in pieces
    // are gathered into runs computed piece by piece, each piece through every filter
    // of the run, so that their recursions overlap. A filter that depends on none of a
    // run's filters but comes between them in the recorded order waits until the run
    // is done; every filter still comes after its upstream filters.
    struct ReplayRun
    {
      std::size_t start;
      std::size_t count;
      bool in_pieces;
    };
    static constexpr std::int64_t piece_length = 16;
    std::array<BaseFilter*, max_recorded_filters> replay_order{};
    std::array<ReplayRun, max_recorded_filters> replay_runs{};
    std::size_t replay_run_count = 0;
  };
}

#endif
