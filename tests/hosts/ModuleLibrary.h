#pragma once

// The test hosts' one seam to the platform's module loader: a module binary
// loaded the way hosts load it (dlopen with RTLD_LOCAL | RTLD_NOW on Linux,
// as Ardour does; LoadLibrary on Windows), its symbols, and where a bundle
// keeps its binary on this platform. Every test host loads modules through it.

#include <string>

namespace testhosts {

class ModuleLibrary {
 public:
  // Loads `path`; on failure Loaded() is false and Error() says why.
  explicit ModuleLibrary(const std::string& path);
  // Unloads, unless KeepLoaded was called.
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }
  // The platform's handle (what a VST3 ModuleEntry receives).
  void* Handle() const { return handle_; }
  void* Symbol(const char* name) const;
  template <typename Function>
  Function Entry(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }
  // The module stays loaded until the process ends (threads it started may
  // still be finishing; sanitizer reports can still name its code).
  void KeepLoaded() { keep_loaded_ = true; }

 private:
  void* handle_ = nullptr;
  std::string error_;
  bool keep_loaded_ = false;
};

// The folder inside Contents/ that holds a bundle's binary on this platform
// ("x86_64-linux", "x86_64-win", ...), and the binary's suffix there.
std::string BundleBinaryFolder();
std::string BundleBinarySuffix(const std::string& bundle_suffix);

}  // namespace testhosts
