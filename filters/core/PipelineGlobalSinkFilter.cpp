#include "filters/core/PipelineGlobalSinkFilter.h"

#include <algorithm>
#include <stdexcept>

#include "filters/core/BlockSize.h"
#include "filters/core/SampleType.h"

namespace Quor
{
  PipelineGlobalSinkFilter::PipelineGlobalSinkFilter()
    : BaseFilter(0, 0)
  {
  }

  PipelineGlobalSinkFilter::~PipelineGlobalSinkFilter() = default;

  void PipelineGlobalSinkFilter::add_filter(BaseFilter* filter)
  {
    if(filter == nullptr)
    {
      throw std::invalid_argument("Terminal filter must not be null");
    }
    if(std::find(terminal_filters.begin(), terminal_filters.end(), filter) == terminal_filters.end())
    {
      terminal_filters.push_back(filter);
      graph_changed();
    }
  }

  std::int32_t PipelineGlobalSinkFilter::sample_type() const
  {
    return SampleType::Int16;
  }

  void PipelineGlobalSinkFilter::gather_inputs(std::int64_t)
  {
  }

  void PipelineGlobalSinkFilter::reserve_outputs(std::int64_t)
  {
  }

  void PipelineGlobalSinkFilter::compute_block(std::int64_t size)
  {
    if(mark_recorded_pending())
    {
      replay(size);
      return;
    }
    pull_and_record(size);
  }

  void PipelineGlobalSinkFilter::replay(std::int64_t size)
  {
    // While every step so far took its steady path, no output array has moved but those
    // that move every step, and a filter prepares its ports only where it needs to.
    bool unmoved = true;
    for(std::size_t r = 0; r < replay_run_count; ++r)
    {
      const ReplayRun& run = replay_runs[r];
      BaseFilter* const* filters = replay_order.data() + run.start;
      // A block no longer than a piece gains nothing from pieces.
      bool in_pieces = run.in_pieces && size > piece_length;
      for(std::size_t i = 0; in_pieces && i < run.count; ++i)
      {
        in_pieces = can_step_steadily(*filters[i], size);
      }
      if(in_pieces)
      {
        run_in_pieces(filters, run.count, size);
        continue;
      }
      for(std::size_t i = 0; i < run.count; ++i)
      {
        BaseFilter& filter = *filters[i];
        if(unmoved && can_step_steadily(filter, size))
        {
          run_unmoved_step(filter, size);
          continue;
        }
        unmoved = false;
        run_recorded_step(filter, size);
      }
    }
  }

  void PipelineGlobalSinkFilter::run_in_pieces(BaseFilter* const* filters, std::size_t count, std::int64_t size)
  {
    for(std::size_t i = 0; i < count; ++i)
    {
      prepare_recorded_step(*filters[i], size);
    }
    for(std::int64_t begin = 0; begin < size; begin += piece_length)
    {
      const std::int64_t end = std::min(begin + piece_length, size);
      for(std::size_t i = 0; i < count; ++i)
      {
        run_recorded_piece(*filters[i], begin, end);
      }
    }
    for(std::size_t i = 0; i < count; ++i)
    {
      finish_recorded_step(*filters[i], size);
    }
  }

  void PipelineGlobalSinkFilter::plan_replay()
  {
    replay_run_count = 0;
    std::array<BaseFilter*, max_recorded_filters> pieces{};
    std::array<BaseFilter*, max_recorded_filters> waiting{};
    std::size_t piece_count = 0;
    std::size_t waiting_count = 0;
    const auto close_run = [&]
    {
      add_replay_run(pieces.data(), piece_count, piece_count > 1);
      add_replay_run(waiting.data(), waiting_count, false);
      piece_count = 0;
      waiting_count = 0;
    };
    for(std::size_t i = 0; i < recorded_count; ++i)
    {
      BaseFilter* filter = recorded_order[i];
      if(filter->runs_in_pieces())
      {
        // Joins the open run unless it reads a filter that waits for that run.
        for(std::int32_t port = 0; port < filter->get_input_port_count(); ++port)
        {
          const BaseFilter* upstream = filter->get_connection(port).filter;
          if(std::find(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(waiting_count), upstream) !=
            waiting.begin() + static_cast<std::ptrdiff_t>(waiting_count))
          {
            close_run();
            break;
          }
        }
        pieces[piece_count++] = filter;
      }
      else if(piece_count > 0)
      {
        waiting[waiting_count++] = filter;
      }
      else
      {
        add_replay_run(&filter, 1, false);
      }
    }
    close_run();
  }

  void PipelineGlobalSinkFilter::add_replay_run(BaseFilter* const* filters, std::size_t count, bool in_pieces)
  {
    if(count == 0)
    {
      return;
    }
    const std::size_t start = replay_run_count == 0 ? 0 : replay_runs[replay_run_count - 1].start + replay_runs[replay_run_count - 1].count;
    std::copy(filters, filters + count, replay_order.begin() + static_cast<std::ptrdiff_t>(start));
    if(!in_pieces && replay_run_count > 0 && !replay_runs[replay_run_count - 1].in_pieces)
    {
      replay_runs[replay_run_count - 1].count += count;
      return;
    }
    replay_runs[replay_run_count++] = ReplayRun{start, count, in_pieces};
  }

  bool PipelineGlobalSinkFilter::mark_recorded_pending()
  {
    if(!recording_valid || recorded_generation != graph_generation())
    {
      return false;
    }
    for(std::size_t i = 0; i < recorded_count; ++i)
    {
      // A filter left pending (by a failed cycle, or marked from outside) is pulled
      // the ordinary way, which leaves its upstream filters as they are: the marks
      // made so far are taken back.
      if(recorded_order[i]->is_pending())
      {
        for(std::size_t j = 0; j < i; ++j)
        {
          set_pending(*recorded_order[j], false);
        }
        return false;
      }
      set_pending(*recorded_order[i], true);
    }
    return true;
  }

  void PipelineGlobalSinkFilter::pull_and_record(std::int64_t size)
  {
    recording_valid = false;
    const std::uint64_t generation = graph_generation();
    for(BaseFilter* filter : terminal_filters)
    {
      filter->mark_pending();
    }
    for(BaseFilter* filter : terminal_filters)
    {
      // Without an input rate there is no ratio to scale by: ask for nothing rather
      // than divide by zero. The terminal filters stay marked for the next cycle.
      const std::int64_t filter_size = input_sampling_rate == 0
        ? 0
        : scale_block_size(size, filter->get_output_sampling_rate(), input_sampling_rate);
      filter->process_pending(filter_size);
    }
    // The pull succeeded, so every input is connected. From idle filters it computes
    // each filter once, after its upstream filters, depth first in port order: the
    // order recorded here. Replaying gives every filter the sink's block size, so only
    // when all run at the sink's rate.
    if(input_sampling_rate == 0 || input_sampling_rate != output_sampling_rate)
    {
      return;
    }
    recorded_count = 0;
    for(BaseFilter* filter : terminal_filters)
    {
      if(!record_upstream_first(filter))
      {
        return;
      }
    }
    for(std::size_t i = 0; i < recorded_count; ++i)
    {
      const BaseFilter& filter = *recorded_order[i];
      if(filter.get_input_sampling_rate() != input_sampling_rate || filter.get_output_sampling_rate() != input_sampling_rate)
      {
        return;
      }
    }
    plan_replay();
    recorded_generation = generation;
    recording_valid = generation == graph_generation();
  }

  bool PipelineGlobalSinkFilter::record_upstream_first(BaseFilter* filter)
  {
    if(std::find(recorded_order.begin(), recorded_order.begin() + static_cast<std::ptrdiff_t>(recorded_count), filter) !=
      recorded_order.begin() + static_cast<std::ptrdiff_t>(recorded_count))
    {
      return true;
    }
    for(std::int32_t port = 0; port < filter->get_input_port_count(); ++port)
    {
      if(!record_upstream_first(filter->get_connection(port).filter))
      {
        return false;
      }
    }
    if(recorded_count == recorded_order.size())
    {
      return false;
    }
    recorded_order[recorded_count++] = filter;
    return true;
  }
}
