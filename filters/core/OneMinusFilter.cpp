/*
 * Computes 1 - x channel by channel, input port c feeding output port c, with the port arrays
 * supplied by the typed base and the arithmetic left to a shared vector loop.
 */
#include "filters/core/OneMinusFilter.h"

#include "filters/core/VectorLoops.h"

namespace Quor
{
  template<typename DataType_>
  OneMinusFilter<DataType_>::OneMinusFilter(std::int32_t channel_count)
    : TypedBaseFilter<DataType_>(channel_count, channel_count)
  {
  }

  template<typename DataType_>
  OneMinusFilter<DataType_>::~OneMinusFilter() = default;

  template<typename DataType_>
  void OneMinusFilter<DataType_>::compute_block(std::int64_t size)
  {
    for(std::int32_t c = 0; c < this->input_port_count; ++c)
    {
      vector_loops::one_minus(this->output_arrays[static_cast<std::size_t>(c)], this->input_arrays[static_cast<std::size_t>(c)], size);
    }
  }

  // The template bodies are visible only here, so another sample type needs its own instantiation
  // line.
  template class OneMinusFilter<double>;
}
