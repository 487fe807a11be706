#include "filters/dynamic/PowerFilter.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Quor
{
  template<typename DataType_>
  PowerFilter<DataType_>::PowerFilter(std::int32_t channel_count)
    : TypedBaseFilter<DataType_>(channel_count, channel_count)
  {
    // compute_range reads output[begin - 1], so at begin 0 one earlier output sample must exist.
    this->output_history_length = 1;
  }

  template<typename DataType_>
  PowerFilter<DataType_>::~PowerFilter() = default;

  template<typename DataType_>
  void PowerFilter<DataType_>::set_memory(double new_memory)
  {
    // Written so that a NaN is refused too.
    if(!(new_memory >= 0 && new_memory < 1))
    {
      throw std::out_of_range("Memory factor must be a positive value less than 1 (so that it doesn't diverge)");
    }
    memory = new_memory;
  }

  template<typename DataType_>
  inline DataType_ PowerFilter<DataType_>::detected_magnitude(DataType x)
  {
    // Written so that it compiles to a minimum and a mask (no branch), off the
    // recursion's chain: the minimum maps not a number and infinity to the largest
    // magnitude, the comparison with the largest double then clears them.
    const DataType magnitude = std::fabs(x);
    const DataType limited = magnitude < largest_magnitude ? magnitude : static_cast<DataType>(largest_magnitude);
    return magnitude <= std::numeric_limits<DataType>::max() ? limited : DataType(0);
  }

  template<typename DataType_>
  inline void PowerFilter<DataType_>::compute_range(std::int64_t begin, std::int64_t end)
  {
    const DataType weight = static_cast<DataType>(memory);
    const DataType complement = static_cast<DataType>(1 - memory);
    for(std::int32_t c = 0; c < this->input_port_count; ++c)
    {
      const DataType* __restrict input = this->input_arrays[static_cast<std::size_t>(c)];
      DataType* __restrict output = this->output_arrays[static_cast<std::size_t>(c)];
      // The previous output stays in a register: the recursion is latency bound.
      DataType previous = output[begin - 1];
      for(std::int64_t k = begin; k < end; ++k)
      {
        // The magnitude squares to the same bits as the sample.
        const DataType x = detected_magnitude(input[k]);
        previous = weight * previous + (complement * x) * x;
        output[k] = previous;
      }
    }
  }

  template<typename DataType_>
  void PowerFilter<DataType_>::compute_block(std::int64_t size)
  {
    compute_range(0, size);
  }

  template<typename DataType_>
  void PowerFilter<DataType_>::compute_piece(std::int64_t begin, std::int64_t end)
  {
    compute_range(begin, end);
  }

  template class PowerFilter<double>;
}
