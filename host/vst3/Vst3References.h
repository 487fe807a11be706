#pragma once

#include <atomic>

#include "host/vst3/Vst3Abi.h"

namespace vst3 {

// Drops one reference of an object we hand to hosts (counted from one, the
// creator's). With the last one `destroy` deletes the object; whatever the
// destructor throws stays here. Answers the references left.
template <typename Destroy>
uint32 ReleaseReference(std::atomic<uint32>& references, Destroy destroy) {
  const uint32 remaining = --references;
  if (remaining == 0) {
    try {
      destroy();
    } catch (...) {
    }
  }
  return remaining;
}

}  // namespace vst3
