#ifndef QUOR_CORE_BUFFERLAYOUT_H
#define QUOR_CORE_BUFFERLAYOUT_H

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Quor
{
  /// A caller buffer seen as `rows` x `columns` samples stored row after row: channels x
  /// samples, or frames x channels when interleaved.
  inline std::int32_t buffer_channel_count(std::int32_t rows, std::int64_t columns, bool interleaved)
  {
    const std::int64_t channels = interleaved ? columns : rows;
    if(channels < 0 || channels > std::numeric_limits<std::int32_t>::max())
    {
      throw std::invalid_argument("Channel count must be between 0 and 2147483647");
    }
    return static_cast<std::int32_t>(channels);
  }

  inline std::int64_t buffer_samples_per_channel(std::int32_t rows, std::int64_t columns, bool interleaved)
  {
    return interleaved ? rows : columns;
  }
}

#endif
