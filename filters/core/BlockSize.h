#ifndef QUOR_CORE_BLOCKSIZE_H
#define QUOR_CORE_BLOCKSIZE_H

#include <cstdint>

namespace Quor
{
  /// size x numerator / denominator, truncated toward zero. The product is formed in 128
  /// bits so that huge block sizes cannot overflow it; denominator must not be 0.
  inline std::int64_t scale_block_size(std::int64_t size, std::int32_t numerator, std::int32_t denominator)
  {
    if(numerator == denominator)
    {
      return size;
    }
    return static_cast<std::int64_t>(static_cast<__int128>(size) * numerator / denominator);
  }
}

#endif
