/*
 * Hands out the recorded module handle, or looks it up from a code address while none is recorded.
 */
#include "framework/platform/win/ModuleInstance.h"

#include <atomic>

namespace plug {
namespace win {

namespace {
std::atomic<HINSTANCE> recorded{nullptr};
}  // namespace

void RecordModuleInstance(HINSTANCE instance) { recorded.store(instance); }

HINSTANCE ModuleInstance() {
  HINSTANCE instance = recorded.load();
  if (instance != nullptr) return instance;
  HMODULE own = nullptr;
  // The lookup takes no reference on the module, so there is nothing to free afterwards.
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ModuleInstance), &own))
    return own;
  return nullptr;
}

}  // namespace win
}  // namespace plug
