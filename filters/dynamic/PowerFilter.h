#ifndef QUOR_DYNAMIC_POWERFILTER_H
#define QUOR_DYNAMIC_POWERFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Running power of each channel: an exponentially weighted average of the squared
  /// samples, y[k] = memory * y[k-1] + ((1 - memory) * x[k]) * x[k].
  template<typename DataType_>
  class PowerFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    explicit PowerFilter(std::int32_t channel_count);
    ~PowerFilter() override;

    /// Memory factor in [0, 1); throws std::out_of_range otherwise (value unchanged).
    void set_memory(double memory);
    double get_memory() const { return memory; }
    /// One multiply and one add per sample after the last: bound by their latency, and
    /// the same over a block as over consecutive pieces of it.
    bool runs_in_pieces() const override { return true; }

  protected:
    void compute_block(std::int64_t size) override;
    void compute_piece(std::int64_t begin, std::int64_t end) override;

  private:
    void compute_range(std::int64_t begin, std::int64_t end);

    double memory = 0.0;
  };

  extern template class PowerFilter<double>;
}

#endif
