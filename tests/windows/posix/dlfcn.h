#pragma once

// The few dlfcn calls the test hosts make, on Windows: LoadLibrary, GetProcAddress
// and FreeLibrary. Paths in the build tree are Unix paths when the tests run under
// Wine; those are handed to Windows as the Z: drive that Wine maps to "/".

#include <windows.h>

#include <cstdio>
#include <string>

#ifndef RTLD_LAZY
#define RTLD_LAZY 0x1
#define RTLD_NOW 0x2
#define RTLD_LOCAL 0x0
#define RTLD_GLOBAL 0x100
#endif

namespace brindle_dlfcn {

inline std::string& LastError() {
  static thread_local std::string error;
  return error;
}

inline std::string WindowsPath(const char* path) {
  std::string converted = path;
  if (!converted.empty() && converted[0] == '/') converted = "Z:" + converted;
  for (char& c : converted)
    if (c == '/') c = '\\';
  return converted;
}

}  // namespace brindle_dlfcn

inline void* dlopen(const char* path, int /*flags*/) {
  if (path == nullptr) return GetModuleHandleA(nullptr);
  const std::string windows_path = brindle_dlfcn::WindowsPath(path);
  HMODULE module = LoadLibraryExA(windows_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    char text[64];
    std::snprintf(text, sizeof(text), "LoadLibrary failed, error %lu",
                  static_cast<unsigned long>(GetLastError()));
    brindle_dlfcn::LastError() = windows_path + ": " + text;
  }
  return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* handle, const char* name) {
  FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(handle), name);
  if (address == nullptr) brindle_dlfcn::LastError() = std::string("no symbol ") + name;
  return reinterpret_cast<void*>(address);
}

inline int dlclose(void* handle) {
  return FreeLibrary(reinterpret_cast<HMODULE>(handle)) ? 0 : -1;
}

inline char* dlerror() {
  static thread_local std::string reported;
  if (brindle_dlfcn::LastError().empty()) return nullptr;
  reported.swap(brindle_dlfcn::LastError());
  brindle_dlfcn::LastError().clear();
  return &reported[0];
}
