#pragma once

// The Windows module (DLL) this code is linked into: the editor loads its images
// from this module's resources. Recorded by the DLL's entry (DllMain) and again by
// the VST3 InitDll; read by the editor.

#include <windows.h>

namespace plug {
namespace win {

void RecordModuleInstance(HINSTANCE instance);
// The recorded handle; when nothing was recorded yet, the module that holds this
// function, found from its own address.
HINSTANCE ModuleInstance();

}  // namespace win
}  // namespace plug
