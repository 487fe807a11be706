/*
 * Declares a two-input adder that supplies only the arithmetic; its base manages arrays and
 * history.
 */
#ifndef QUOR_CORE_SUMFILTER_H
#define QUOR_CORE_SUMFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Adds two signals: output = input 1 + input 0.
  template<typename DataType_>
  class SumFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    SumFilter();
    ~SumFilter() override;

  protected:
    void compute_block(std::int64_t size) override;
  };

  // Includers link against the instantiation in SumFilter.cpp.
  extern template class SumFilter<double>;
}

#endif
