/*
 * Ends a graph by copying its input channels into a caller's buffer, either channel after channel
 * or interleaved. Binding a buffer rewinds the write position, and successive blocks then continue
 * where the last one stopped; samples beyond the end are dropped.
 */
#include "filters/core/OutPointerFilter.h"

#include "filters/core/BufferLayout.h"

#include <algorithm>
#include <cstring>

namespace Quor
{
  template<typename DataType_>
  OutPointerFilter<DataType_>::OutPointerFilter(DataType* buffer, std::int32_t rows, std::int64_t columns, bool interleaved)
    : TypedBaseFilter<DataType_>(buffer_channel_count(rows, columns, interleaved), 0)
    , buffer(buffer)
    , buffer_size(buffer_samples_per_channel(rows, columns, interleaved))
    , channel_count(buffer_channel_count(rows, columns, interleaved))
    , interleaved(interleaved)
  {
    // Runs the sizes through the same null and negative handling as a later rebinding.
    set_pointer(buffer, buffer_size);
  }

  template<typename DataType_>
  OutPointerFilter<DataType_>::~OutPointerFilter() = default;

  template<typename DataType_>
  void OutPointerFilter<DataType_>::set_pointer(DataType* new_buffer, std::int64_t size)
  {
    // A missing buffer behaves as an empty one: nothing is stored.
    buffer = new_buffer;
    buffer_size = (new_buffer == nullptr || size < 0) ? 0 : size;
    position = 0;
  }

  template<typename DataType_>
  void OutPointerFilter<DataType_>::compute_block(std::int64_t size)
  {
    if(!interleaved)
    {
      // With 100 samples per channel, position 96 and a block of 8, 4 are stored; at position 104
      // the difference is negative and clamps to 0.
      const std::int64_t available = std::max<std::int64_t>(0, std::min(size, buffer_size - position));
      if(available > 0)
      {
        for(std::int32_t c = 0; c < channel_count; ++c)
        {
          std::memcpy(buffer + c * buffer_size + position, this->input_arrays[static_cast<std::size_t>(c)], static_cast<std::size_t>(available) * sizeof(DataType));
        }
      }
    }
    else
    {
      for(std::int64_t t = 0; t < size && position + t < buffer_size; ++t)
      {
        for(std::int32_t c = 0; c < channel_count; ++c)
        {
          // Frame 13, channel 1 of 2 lands at index 27.
          buffer[(position + t) * channel_count + c] = this->input_arrays[static_cast<std::size_t>(c)][t];
        }
      }
    }
    position += size;
  }

  template class OutPointerFilter<double>;
}
