#include "filters/core/SumFilter.h"

namespace Quor
{
  template<typename DataType_>
  SumFilter<DataType_>::SumFilter()
    : TypedBaseFilter<DataType_>(2, 1)
  {
  }

  template<typename DataType_>
  SumFilter<DataType_>::~SumFilter() = default;

  template<typename DataType_>
  void SumFilter<DataType_>::compute_block(std::int64_t size)
  {
    const DataType* __restrict first = this->input_arrays[0];
    const DataType* __restrict second = this->input_arrays[1];
    DataType* __restrict output = this->output_arrays[0];
    for(std::int64_t t = 0; t < size; ++t)
    {
      output[t] = second[t] + first[t];
    }
  }

  template class SumFilter<double>;
}
