// The module loader on Windows: LoadLibrary. Paths in the build tree are Unix
// paths when the tests run under Wine; those are handed to Windows as the Z:
// drive that Wine maps to "/".
#include <windows.h>

#include "tests/hosts/ModuleLibrary.h"

namespace testhosts {

namespace {

std::string WindowsPath(const std::string& path) {
  std::string converted = path;
  if (!converted.empty() && converted[0] == '/') converted = "Z:" + converted;
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  return converted;
}

}  // namespace

ModuleLibrary::ModuleLibrary(const std::string& path) {
  const std::string windows_path = WindowsPath(path);
  // The module's own folder first for the DLLs it needs, as hosts load them.
  HMODULE module = LoadLibraryExA(windows_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  handle_ = reinterpret_cast<void*>(module);
  if (handle_ == nullptr) {
    error_ = windows_path + ": LoadLibrary failed, error " + std::to_string(GetLastError());
  }
}

ModuleLibrary::~ModuleLibrary() {
  if (handle_ != nullptr && !keep_loaded_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

void* ModuleLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}

std::string BundleBinaryFolder() { return "x86_64-win"; }

// A Windows bundle's binary carries the bundle's own suffix (Brindle.vst3).
std::string BundleBinarySuffix(const std::string& bundle_suffix) { return bundle_suffix; }

}  // namespace testhosts
