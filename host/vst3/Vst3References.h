#pragma once

#include <atomic>

#include "framework/plug/EntryBarrier.h"
#include "host/vst3/Vst3Abi.h"

namespace vst3 {

// Drops one reference of an object we hand to hosts (counted from one, the
// creator's). With the last one `destroy` deletes the object; whatever the
// destructor throws stays here (and is reported). Answers the references left.
template <typename Destroy>
uint32 ReleaseReference(std::atomic<uint32>& references, Destroy destroy) {
  const uint32 remaining = --references;
  if (remaining == 0) plug::Barrier("VST3 release", destroy);
  return remaining;
}

}  // namespace vst3
