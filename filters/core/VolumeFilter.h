/*
 * Declares a gain stage whose single factor applies to all channels of a block.
 */
#ifndef QUOR_CORE_VOLUMEFILTER_H
#define QUOR_CORE_VOLUMEFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Scales every channel by one linear gain (negative gains invert).
  template<typename DataType_>
  class VolumeFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    explicit VolumeFilter(std::int32_t channel_count);
    ~VolumeFilter() override;

    void set_volume(DataType volume);
    DataType get_volume() const { return volume; }

  protected:
    void compute_block(std::int64_t size) override;

  private:
    // Unity, so a filter whose volume is never set leaves the sample values unchanged.
    DataType volume = DataType(1);
  };

  extern template class VolumeFilter<double>;
}

#endif
