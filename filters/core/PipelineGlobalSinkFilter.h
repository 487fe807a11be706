#ifndef QUOR_CORE_PIPELINEGLOBALSINKFILTER_H
#define QUOR_CORE_PIPELINEGLOBALSINKFILTER_H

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
    std::vector<BaseFilter*> terminal_filters;
  };
}

#endif
