/*
 * Multiplies each input channel by one stored gain and writes the product to the output of the
 * same index, which is why the base gets equal port counts.
 */
#include "filters/core/VolumeFilter.h"

#include "filters/core/VectorLoops.h"

namespace Quor
{
  template<typename DataType_>
  VolumeFilter<DataType_>::VolumeFilter(std::int32_t channel_count)
    : TypedBaseFilter<DataType_>(channel_count, channel_count)
  {
  }

  template<typename DataType_>
  VolumeFilter<DataType_>::~VolumeFilter() = default;

  template<typename DataType_>
  void VolumeFilter<DataType_>::set_volume(DataType new_volume)
  {
    // Unchecked: 0 silences every channel, and the value holds until the next call.
    volume = new_volume;
  }

  template<typename DataType_>
  void VolumeFilter<DataType_>::compute_block(std::int64_t size)
  {
    for(std::int32_t c = 0; c < this->input_port_count; ++c)
    {
      vector_loops::scale(this->output_arrays[static_cast<std::size_t>(c)], this->input_arrays[static_cast<std::size_t>(c)], volume, size);
    }
  }

  template class VolumeFilter<double>;
}
