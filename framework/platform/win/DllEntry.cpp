// The DLL's entry: records the module handle when Windows loads the module, so
// that the editor finds the images among this module's resources.

#include <windows.h>

#include "framework/platform/win/ModuleInstance.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    plug::win::RecordModuleInstance(instance);
    // No thread attach/detach notifications are needed.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
