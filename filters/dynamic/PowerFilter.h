#ifndef QUOR_DYNAMIC_POWERFILTER_H
#define QUOR_DYNAMIC_POWERFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Running power of each channel: an exponentially weighted average of the squared
  /// samples, y[k] = memory * y[k-1] + ((1 - memory) * x[k]) * x[k].
  ///
  /// Whatever comes in, the power stays a finite number: a sample that is not a number
  /// or infinite counts as 0 (once in the recursion it would stay there for good), and
  /// a magnitude above largest_magnitude counts as that. Every power is then at most
  /// largest_magnitude^2 = 2^64 (and a little rounding): envelopes of it and their
  /// differences stay finite too, and come down from a huge sample as from one of
  /// 2^32, within a second at the effect's times (from a cap near the largest square,
  /// 2^1000, they took seconds). Any other sample gives the same bits as the plain
  /// formula.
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
    /// 2^32, 193 dB above full scale: no sound comes near it, so no sound's power
    /// changes. Its square leaves a factor of 2^960 below the largest double for
    /// sums, differences and scalings of powers downstream.
    static constexpr double largest_magnitude = 0x1p32;
    /// One multiply and one add per sample after the last: bound by their latency, and
    /// the same over a block as over consecutive pieces of it.
    bool runs_in_pieces() const override { return true; }

  protected:
    void compute_block(std::int64_t size) override;
    void compute_piece(std::int64_t begin, std::int64_t end) override;

  private:
    void compute_range(std::int64_t begin, std::int64_t end);
    /// |x|, 0 for a sample that is not finite, at most largest_magnitude.
    static DataType detected_magnitude(DataType x);

    double memory = 0.0;
  };

  extern template class PowerFilter<double>;
}

#endif
