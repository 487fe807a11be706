#ifndef QUOR_CORE_CONNECTION_H
#define QUOR_CORE_CONNECTION_H

#include <cstdint>

namespace Quor
{
  class BaseFilter;

  /// The link of one input port: which output port of which upstream filter it reads.
  struct Connection
  {
    std::int32_t output_port = -1;
    BaseFilter* filter = nullptr; ///< non-owning; null while unconnected
  };
}

#endif
