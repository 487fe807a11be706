// The module's exported entry points. Everything else stays hidden (see exports.map).

#include <atomic>

#include "host/vst3/Vst3Abi.h"
#include "host/vst3/Vst3Factory.h"

#define BRINDLE_VST3_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> module_entries{0};
std::atomic<void*> module_handle{nullptr};

}  // namespace

// Each call hands the caller one reference to the module's one factory.
BRINDLE_VST3_EXPORT vst3::IPluginFactory* BRINDLE_VST3_API GetPluginFactory() {
  try {
    vst3::Vst3Factory& factory = vst3::Vst3Factory::Instance();
    factory.addRef();
    return &factory;
  } catch (...) {
    return nullptr;
  }
}

// Linux hosts call these around the module's use, possibly more than once:
// only the first entry records the handle.
BRINDLE_VST3_EXPORT bool ModuleEntry(void* shared_library_handle) {
  if (module_entries.fetch_add(1) == 0) module_handle.store(shared_library_handle);
  return true;
}

BRINDLE_VST3_EXPORT bool ModuleExit() {
  int entries = module_entries.load();
  while (entries > 0 && !module_entries.compare_exchange_weak(entries, entries - 1)) {
  }
  if (entries <= 0) return false;  // an exit without an entry
  if (entries == 1) module_handle.store(nullptr);
  return true;
}

#if !defined(_WIN32)
// The Windows pair; hosts elsewhere do not call them, but they answer alike.
// (The Windows build has its own, which record the module handle: win/Vst3DllEntry.cpp.)
BRINDLE_VST3_EXPORT bool InitDll() { return true; }
BRINDLE_VST3_EXPORT bool ExitDll() { return true; }
#endif
