#ifndef QUOR_CORE_BASEFILTER_H
#define QUOR_CORE_BASEFILTER_H

#include <cstdint>
#include <vector>

#include "filters/core/Connection.h"

namespace Quor
{
  /// Root of every processing stage: numbered ports, sampling rates and the pull cycle.
  ///
  /// A graph is used from one thread at a time; the owner serialises configuration
  /// against processing. Filters never own the filters they are connected to.
  class BaseFilter
  {
  public:
    BaseFilter(std::int32_t input_port_count, std::int32_t output_port_count);
    virtual ~BaseFilter();

    BaseFilter(const BaseFilter&) = delete;
    BaseFilter& operator=(const BaseFilter&) = delete;

    /// Connects input port `input_port` to output port `output_port` of `filter`.
    /// Throws std::runtime_error on a bad port or a sampling-rate mismatch (the
    /// connection stays in place after a rate mismatch).
    virtual void set_input_port(std::int32_t input_port, BaseFilter* filter, std::int32_t output_port);
    virtual void set_input_port_count(std::int32_t count);
    virtual void set_output_port_count(std::int32_t count);
    virtual std::int32_t sample_type() const = 0;
    /// Restarts whatever depends on the sampling rates.
    virtual void reconfigure();

  protected:
    /// The filter's own work on one block of `size` output samples.
    virtual void compute_block(std::int64_t size) = 0;
    virtual void gather_inputs(std::int64_t size) = 0;
    virtual void reserve_outputs(std::int64_t size) = 0;
    virtual void on_reconfigure();
    /// The port preparation of a replayed step on its steady path (see steady_limit):
    /// what gather_inputs and reserve_outputs do when everything is as the last step
    /// left it. Called by the sink, on the thread that runs the cycle. Here: nothing.
    virtual void prepare_steady_step(std::int64_t size);
    /// The work of a filter that runs_in_pieces() on samples `begin` .. `end` - 1 of the
    /// current block, once those before `begin` are computed: compute_block(size) is
    /// the same as pieces from 0 to size in order. Here: nothing.
    virtual void compute_piece(std::int64_t begin, std::int64_t end);

  public:
    void set_input_sampling_rate(std::int32_t rate);
    void set_output_sampling_rate(std::int32_t rate);
    std::int32_t get_input_sampling_rate() const { return input_sampling_rate; }
    std::int32_t get_output_sampling_rate() const { return output_sampling_rate; }
    std::int32_t get_input_history_length() const { return input_history_length; }
    std::int32_t get_output_history_length() const { return output_history_length; }
    std::int32_t get_input_port_count() const { return input_port_count; }
    std::int32_t get_output_port_count() const { return output_port_count; }
    std::int64_t get_last_block_size() const { return last_block_size; }
    bool is_pending() const { return pending; }
    /// True for a filter whose work is a recursion bound by the latency of its
    /// arithmetic, and which gives the same samples when a block is computed as
    /// consecutive pieces of it. A sink replaying its graph runs such filters
    /// interleaved, piece by piece, so that their recursions overlap. Here: false.
    virtual bool runs_in_pieces() const;
    const Connection& get_connection(std::int32_t input_port) const { return connections.at(static_cast<std::size_t>(input_port)); }

    /// One pull cycle: marks this filter and everything upstream, then processes them.
    void process(std::int64_t size);
    /// First half of a pull cycle: marks this filter and its upstream filters pending.
    void mark_pending();
    /// Second half: brings the inputs up to date depth-first, then computes this filter
    /// once per cycle.
    void process_pending(std::int64_t size);

    /// Changes whenever any filter's ports, connections or rates change, a sink gets a
    /// terminal filter, or a filter goes: a pull order recorded under one value holds
    /// for as long as it does not change.
    static std::uint64_t graph_generation();

  protected:
    static void graph_changed();
    /// A recorded step replayed: what process_pending does for `filter` once its inputs
    /// are up to date, at an input block size equal to `size`.
    static void run_recorded_step(BaseFilter& filter, std::int64_t size)
    {
      if(can_step_steadily(filter, size))
      {
        filter.prepare_steady_step(size);
        filter.compute_block(size);
        filter.finish_step(size);
        return;
      }
      run_ordinary_step(filter, size);
    }
    /// The same, when no filter upstream has moved its output arrays since this one
    /// last prepared its ports: the preparation only where the filter needs it.
    static void run_unmoved_step(BaseFilter& filter, std::int64_t size)
    {
      if(filter.steady_prepares)
      {
        filter.prepare_steady_step(size);
      }
      filter.compute_block(size);
      filter.finish_step(size);
    }
    static void set_pending(BaseFilter& filter, bool value) { filter.pending = value; }
    /// A recorded step in pieces: can_step_steadily, then prepare_recorded_step, the
    /// pieces in order, and finish_recorded_step.
    static bool can_step_steadily(const BaseFilter& filter, std::int64_t size) { return size <= filter.steady_limit; }
    static void prepare_recorded_step(BaseFilter& filter, std::int64_t size) { filter.prepare_steady_step(size); }
    static void run_recorded_piece(BaseFilter& filter, std::int64_t begin, std::int64_t end) { filter.compute_piece(begin, end); }
    static void finish_recorded_step(BaseFilter& filter, std::int64_t size) { filter.finish_step(size); }
    /// The end of every completed step.
    void finish_step(std::int64_t size)
    {
      pending = false;
      last_block_size = size;
    }

    std::int32_t input_port_count;
    std::int32_t output_port_count;
    std::int32_t input_sampling_rate = 0;
    std::int32_t output_sampling_rate = 0;
    std::vector<Connection> connections;
    std::int32_t input_history_length = 0;
    std::int32_t output_history_length = 0;
    std::int64_t last_block_size = 0;
    bool pending = false;

    // The steady path of a replayed step, as the last ordinary step left the ports
    // (set by the typed filters): the largest block it takes, 0 when the filter must
    // take the ordinary step; whether it has ports to prepare before compute_block even
    // when no upstream array has moved (an output history to carry, or an upstream
    // whose output arrays move every step); and whether this filter's own output
    // arrays move every step. Any other move of an output array changes the graph
    // generation.
    std::int64_t steady_limit = 0;
    bool steady_prepares = true;
    bool outputs_move_every_step = false;

  private:
    static void run_ordinary_step(BaseFilter& filter, std::int64_t size);
  };
}

#endif
