/*
 * Adds two input signals sample by sample into one output, over arrays the base class has readied
 * for the block.
 */
#include "filters/core/SumFilter.h"

#include "filters/core/VectorLoops.h"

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
    // Input 1 plus input 0, in that order.
    vector_loops::add(this->output_arrays[0], this->input_arrays[1], this->input_arrays[0], size);
  }

  // Member bodies are visible only here, so another sample type needs its own instantiation.
  template class SumFilter<double>;
}
