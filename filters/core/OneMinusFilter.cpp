#include "filters/core/OneMinusFilter.h"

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
      const DataType* __restrict input = this->input_arrays[static_cast<std::size_t>(c)];
      DataType* __restrict output = this->output_arrays[static_cast<std::size_t>(c)];
      for(std::int64_t t = 0; t < size; ++t)
      {
        output[t] = DataType(1) - input[t];
      }
    }
  }

  template class OneMinusFilter<double>;
}
