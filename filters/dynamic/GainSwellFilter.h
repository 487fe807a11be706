#ifndef QUOR_DYNAMIC_GAINSWELLFILTER_H
#define QUOR_DYNAMIC_GAINSWELLFILTER_H

#include <atomic>
#include <cstdint>
#include <vector>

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

    /// Has the whole table on return: from another curve with the same settings, or
    /// built on the constructing thread.
    GainSwellFilter(std::int32_t channel_count, std::uint64_t table_size, std::uint64_t table_precision);
    /// Starts without a table (see DeferredTable): for an owner that sets the curve's
    /// settings right away, so that only the table of those is ever made.
    GainSwellFilter(std::int32_t channel_count, std::uint64_t table_size, std::uint64_t table_precision, DeferredTable);
    /// Waits for a running rebuild first: it reads this curve's settings.
    ~GainSwellFilter() override;

    /// Knee softness in decibels squared, > 0; rebuilds the table.
    void set_softness(double softness);
    double get_softness() const { return softness.load(); }

    /// 1 at a level of 0, and for a negative level (where the logarithm has no value);
    /// otherwise 10 ^ (((r + L) / -40) * ratio) with L = 10 log10(level) and
    /// r = sqrt(L^2 + softness).
    double gain_at(double level) const override;
    /// Ratio and softness: curves that agree on both share their tables.
    bool shared_table_settings(std::vector<double>& settings) const override;

  private:
    std::atomic<double> softness{0.0001};
  };

  extern template class GainSwellFilter<double>;
}

#endif
