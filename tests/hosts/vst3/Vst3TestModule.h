#pragma once

#include <string>

#include "host/vst3/Vst3Abi.h"
#include "tests/hosts/ModuleLibrary.h"

namespace vst3test {

// The built bundle, loaded the way a host on this platform loads it, through
// the test hosts' module loader (tests/hosts/ModuleLibrary.h): the binary inside
// Contents/<cpu>-linux (Windows: Contents/x86_64-win), ModuleEntry with the
// library's handle (Windows: InitDll), then the factory; on destruction the
// factory is released, ModuleExit (ExitDll) called and the binary unloaded.
class Vst3TestModule {
 public:
  explicit Vst3TestModule(const std::string& bundle_path);
  ~Vst3TestModule();
  Vst3TestModule(const Vst3TestModule&) = delete;
  Vst3TestModule& operator=(const Vst3TestModule&) = delete;

  bool Loaded() const { return factory_ != nullptr; }
  const std::string& Error() const { return error_; }
  vst3::IPluginFactory* Factory() const { return factory_; }
  void* Symbol(const char* name) const { return library_.Symbol(name); }
  // Leaves the binary loaded at destruction (the exit entry is still called).
  void KeepLoaded() { library_.KeepLoaded(); }

  // The bundle this test suite was built against.
  static std::string BuiltBundle();
  static std::string BinaryInside(const std::string& bundle_path);

 private:
  testhosts::ModuleLibrary library_;
  vst3::IPluginFactory* factory_ = nullptr;
  std::string error_;
};

}  // namespace vst3test
