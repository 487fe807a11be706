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
  }
}
