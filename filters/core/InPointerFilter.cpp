#include "filters/core/InPointerFilter.h"

#include "filters/core/BufferLayout.h"

#include <algorithm>
#include <cstring>

namespace Quor
{
  template<typename DataType_>
  InPointerFilter<DataType_>::InPointerFilter(const DataType* buffer, std::int32_t rows, std::int64_t columns, bool interleaved)
    : TypedBaseFilter<DataType_>(0, buffer_channel_count(rows, columns, interleaved))
    , buffer(buffer)
    , buffer_size(buffer_samples_per_channel(rows, columns, interleaved))
    , channel_count(buffer_channel_count(rows, columns, interleaved))
    , interleaved(interleaved)
  {
    // Its output arrays are the caller's buffer, a new one every block.
    this->outputs_move_every_step = true;
    set_pointer(buffer, buffer_size);
  }

  template<typename DataType_>
  InPointerFilter<DataType_>::~InPointerFilter() = default;

  template<typename DataType_>
  void InPointerFilter<DataType_>::set_pointer(const DataType* new_buffer, std::int64_t size)
  {
    // A missing buffer reads as an empty one rather than a null dereference.
    buffer = new_buffer;
    buffer_size = (new_buffer == nullptr || size < 0) ? 0 : size;
    position = 0;
  }

  template<typename DataType_>
  void InPointerFilter<DataType_>::compute_block(std::int64_t size)
  {
    if(!interleaved)
    {
      const std::int64_t available = std::max<std::int64_t>(0, std::min(size, buffer_size - position));
      for(std::int32_t c = 0; c < channel_count; ++c)
      {
        if(available == size)
        {
          // The whole block is in the caller's buffer: offer it in place. Readers never
          // write their input arrays, and the pull cycle ends before the caller gets
          // its buffer back.
          this->output_arrays[static_cast<std::size_t>(c)] = const_cast<DataType*>(buffer + c * buffer_size + position);
          continue;
        }
        DataType* output = this->output_storage[static_cast<std::size_t>(c)].get() + this->output_history_length;
        this->output_arrays[static_cast<std::size_t>(c)] = output;
        if(available > 0)
        {
          std::memcpy(output, buffer + c * buffer_size + position, static_cast<std::size_t>(available) * sizeof(DataType));
        }
        std::fill(output + available, output + size, DataType(0));
      }
    }
    else
    {
      std::int64_t t = 0;
      for(; t < size && position + t < buffer_size; ++t)
      {
        for(std::int32_t c = 0; c < channel_count; ++c)
        {
          this->output_arrays[static_cast<std::size_t>(c)][t] = buffer[(position + t) * channel_count + c];
        }
      }
      for(std::int32_t c = 0; c < channel_count; ++c)
      {
        DataType* output = this->output_arrays[static_cast<std::size_t>(c)];
        std::fill(output + t, output + size, DataType(0));
      }
    }
    position += size;
  }

  template class InPointerFilter<double>;
}
