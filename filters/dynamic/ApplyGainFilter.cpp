/*
 * Multiplies neighbouring input ports in pairs, one output per pair, by handing each channel's
 * block to the shared vector loop; compute_block carries nothing over between blocks.
 */
#include "filters/dynamic/ApplyGainFilter.h"

#include "filters/core/VectorLoops.h"

#include <limits>
#include <stdexcept>

namespace Quor
{
  namespace
  {
    // Runs while the base class arguments are evaluated, so a bad count throws before the base is
    // built. Halving the limit keeps the doubling in range: 1073741823 gives 2147483646, one more
    // would overflow.
    std::int32_t gain_and_signal_ports(std::int32_t channel_count)
    {
      if(channel_count < 0 || channel_count > std::numeric_limits<std::int32_t>::max() / 2)
      {
        throw std::invalid_argument("Channel count must be between 0 and 1073741823");
      }
      return 2 * channel_count;
    }
  }

  template<typename DataType_>
  ApplyGainFilter<DataType_>::ApplyGainFilter(std::int32_t channel_count)
    : TypedBaseFilter<DataType_>(gain_and_signal_ports(channel_count), channel_count)
  {
    this->output_history_length = 1;
  }

  template<typename DataType_>
  ApplyGainFilter<DataType_>::~ApplyGainFilter() = default;

  template<typename DataType_>
  void ApplyGainFilter<DataType_>::compute_block(std::int64_t size)
  {
    for(std::int32_t i = 0; i < this->output_port_count; ++i)
    {
      // Output 1 reads inputs 2 and 3; no output array may overlap its inputs.
      vector_loops::multiply_finite(this->output_arrays[static_cast<std::size_t>(i)], this->input_arrays[static_cast<std::size_t>(2 * i)],
        this->input_arrays[static_cast<std::size_t>(2 * i + 1)], size);
    }
  }

  template class ApplyGainFilter<double>;
}
