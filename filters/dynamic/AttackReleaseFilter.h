#ifndef QUOR_DYNAMIC_ATTACKRELEASEFILTER_H
#define QUOR_DYNAMIC_ATTACKRELEASEFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// One-pole envelope follower per channel whose weight of the previous output is
  /// `release` while the input is below it and `attack` otherwise.
  template<typename DataType_>
  class AttackReleaseFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    explicit AttackReleaseFilter(std::int32_t channel_count);
    ~AttackReleaseFilter() override;

    /// Factors in [0, 1]; throw std::out_of_range otherwise (value unchanged).
    void set_attack(double attack);
    void set_release(double release);
    double get_attack() const { return attack; }
    double get_release() const { return release; }

    /// One multiply and one add per sample after the last: bound by their latency, and
    /// the same over a block as over consecutive pieces of it.
    bool runs_in_pieces() const override { return true; }

  protected:
    void compute_block(std::int64_t size) override;
    void compute_piece(std::int64_t begin, std::int64_t end) override;

  private:
    void compute_range(std::int64_t begin, std::int64_t end);

    double attack = 1.0;
    double release = 1.0;
  };

  extern template class AttackReleaseFilter<double>;
}

#endif
