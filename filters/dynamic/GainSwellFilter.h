#ifndef QUOR_DYNAMIC_GAINSWELLFILTER_H
#define QUOR_DYNAMIC_GAINSWELLFILTER_H

#include <atomic>
#include <cstdint>

#include "filters/dynamic/GainFilter.h"

namespace Quor
{
  /// Soft-knee gain curve: unity well below the threshold, falling by `ratio` decibels
  /// per decibel above it, with a knee whose width grows with `softness`.
  template<typename DataType_>
  class GainSwellFilter : public GainFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    /// Builds the whole table on the constructing thread before returning.
    GainSwellFilter(std::int32_t channel_count, std::uint64_t table_size, std::uint64_t table_precision);
    /// Waits for a running rebuild first: it reads this curve's settings.
    ~GainSwellFilter() override;

    /// Knee softness in decibels squared, > 0; rebuilds the table.
    void set_softness(double softness);
    double get_softness() const { return softness.load(); }

    /// 1 at a level of 0, and for a negative level (where the logarithm has no value);
    /// otherwise 10 ^ (((r + L) / -40) * ratio) with L = 10 log10(level) and
    /// r = sqrt(L^2 + softness).
    double gain_at(double level) const override;

  private:
    std::atomic<double> softness{0.0001};
  };

  extern template class GainSwellFilter<double>;
}

#endif
