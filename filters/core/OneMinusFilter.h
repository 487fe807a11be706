/*
 * Declares a filter with as many outputs as inputs that works on each channel separately and keeps
 * no state between blocks.
 */
#ifndef QUOR_CORE_ONEMINUSFILTER_H
#define QUOR_CORE_ONEMINUSFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Replaces every sample x by 1 - x, unclamped.
  template<typename DataType_>
  class OneMinusFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    explicit OneMinusFilter(std::int32_t channel_count);
    ~OneMinusFilter() override;

  protected:
    void compute_block(std::int64_t size) override;
  };

  // Including files use the instantiation compiled in the source file.
  extern template class OneMinusFilter<double>;
}

#endif
