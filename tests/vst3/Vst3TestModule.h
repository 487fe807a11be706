#pragma once

#include <string>

#include "host/vst3/Vst3Abi.h"

namespace vst3test {

// The built bundle, loaded the way a Linux host loads it: dlopen the binary inside
// Contents/<cpu>-linux, call ModuleEntry, fetch the factory; on destruction release
// the factory, call ModuleExit and dlclose.
class Vst3TestModule {
 public:
  explicit Vst3TestModule(const std::string& bundle_path);
  ~Vst3TestModule();
  Vst3TestModule(const Vst3TestModule&) = delete;
  Vst3TestModule& operator=(const Vst3TestModule&) = delete;

  bool Loaded() const { return factory_ != nullptr; }
  const std::string& Error() const { return error_; }
  vst3::IPluginFactory* Factory() const { return factory_; }
  void* Symbol(const char* name) const;

  // The bundle this test suite was built against.
  static std::string BuiltBundle();
  static std::string BinaryInside(const std::string& bundle_path);

 private:
  void* library_ = nullptr;
  vst3::IPluginFactory* factory_ = nullptr;
  std::string error_;
};

}  // namespace vst3test
