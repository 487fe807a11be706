// The DSP binary's one export, lv2_descriptor, and the descriptor's functions:
// argument checks and the exception barrier around Lv2Plugin.

#include <lv2/core/lv2.h>

#include <cstring>
#include <new>

#include "host/lv2/Lv2Identity.h"
#include "host/lv2/Lv2Plugin.h"

namespace {

lv2::Lv2Plugin* AsPlugin(LV2_Handle handle) { return static_cast<lv2::Lv2Plugin*>(handle); }

// Instantiation thread. No features are required; any offered are ignored.
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const*) {
  if (!(rate >= 1.0 && rate <= 2147483647.0)) return nullptr;
  try {
    return new lv2::Lv2Plugin(rate);
  } catch (...) {
    return nullptr;
  }
}

// Audio thread.
void ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
  if (handle != nullptr) AsPlugin(handle)->ConnectPort(port, data);
}

// Instantiation thread.
void Activate(LV2_Handle handle) {
  if (handle == nullptr) return;
  try {
    AsPlugin(handle)->Activate();
  } catch (...) {
  }
}

// Audio thread.
void Run(LV2_Handle handle, uint32_t frames) {
  if (handle == nullptr) return;
  try {
    AsPlugin(handle)->Run(frames);
  } catch (...) {
  }
}

// Instantiation thread: nothing to undo; the next activate restarts the effect.
void Deactivate(LV2_Handle) {}

// Instantiation thread.
void Cleanup(LV2_Handle handle) {
  try {
    delete AsPlugin(handle);
  } catch (...) {
  }
}

// Discovery thread: the module offers no extension.
const void* ExtensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {lv2::kPluginUri, Instantiate, ConnectPort, Activate,
                                    Run,             Deactivate,  Cleanup,     ExtensionData};

}  // namespace

// Discovery thread.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
