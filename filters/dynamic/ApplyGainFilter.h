#ifndef QUOR_DYNAMIC_APPLYGAINFILTER_H
#define QUOR_DYNAMIC_APPLYGAINFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Applies gains to signals: output i = input 2i x input 2i+1, sample by sample,
  /// where that is a finite number; where it is not (a signal sample or gain that is
  /// not a number or infinite, or a product too large) the output is silence, +0. A
  /// part of a signal is then the part of a silent sample there, and never carries
  /// what no host can mix. Finite products keep their bits (-0 included).
  template<typename DataType_>
  class ApplyGainFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    explicit ApplyGainFilter(std::int32_t channel_count);
    ~ApplyGainFilter() override;

  protected:
    void compute_block(std::int64_t size) override;
  };

  extern template class ApplyGainFilter<double>;
}

#endif
