/*
 * Emits the double instantiation that the header's extern declaration relies on.
 */
#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  template class TypedBaseFilter<double>;
}
