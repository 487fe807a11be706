// The Windows pair of module entry points. Hosts call InitDll after loading the
// module and ExitDll before unloading it, possibly more than once: each entry
// records the module handle (the editor loads its images through it).

#include <windows.h>

#include <atomic>

#include "framework/platform/win/ModuleInstance.h"

namespace {

std::atomic<int> dll_entries{0};

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace

extern "C" __declspec(dllexport) bool InitDll() {
  dll_entries.fetch_add(1);
  if (HINSTANCE module = ThisModule()) plug::win::RecordModuleInstance(module);
  return true;
}

extern "C" __declspec(dllexport) bool ExitDll() {
  int entries = dll_entries.load();
  while (entries > 0 && !dll_entries.compare_exchange_weak(entries, entries - 1)) {
  }
  // The handle stays recorded: it is the module's own and valid while it is loaded.
  return true;
}
