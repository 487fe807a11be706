#ifndef QUOR_DYNAMIC_STEREOLINKFILTER_H
#define QUOR_DYNAMIC_STEREOLINKFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Links the level detection of two channels: output c = (1 - link / 2) x input c +
  /// (link / 2) x input (1 - c), sample by sample, with link in [0, 1].
  ///
  /// At link 0 each output is a copy of its own input, so that the channels stay
  /// independent whatever the other one carries (0 x inf would be NaN). At link 1 both
  /// weights are 1/2 and the two outputs are the same sum with its terms swapped, so
  /// they are the same bits: both channels then see one level.
  template<typename DataType_>
  class StereoLinkFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    StereoLinkFilter();
    ~StereoLinkFilter() override;

    /// Link in [0, 1]; throws std::out_of_range otherwise (value unchanged). Applies
    /// from the next block on.
    void set_link(double link);
    double get_link() const { return link; }

    /// Element-wise, so the same over a block as over pieces of it: between a power
    /// estimate and the envelopes it reads, it keeps them in one run of pieces.
    bool runs_in_pieces() const override { return true; }

  protected:
    void compute_block(std::int64_t size) override;
    void compute_piece(std::int64_t begin, std::int64_t end) override;

  private:
    void compute_range(std::int64_t begin, std::int64_t end);

    double link = 0.0;
  };

  extern template class StereoLinkFilter<double>;
}

#endif
