// The VST3 test host's module loader on Windows, the way Windows hosts load a
// bundle: LoadLibrary the DLL inside Contents/x86_64-win, call InitDll, fetch the
// factory; on destruction release the factory, call ExitDll and FreeLibrary.

#include <dlfcn.h>

#include <cstdlib>

#include "tests/vst3/Vst3TestModule.h"

namespace vst3test {

using GetFactoryFunction = vst3::IPluginFactory* (BRINDLE_VST3_API*)();
using DllFunction = bool (*)();

// BRINDLE_TEST_VST3_BUNDLE names another copy, such as the one unpacked from the
// Windows archive (scripts/windows.sh --modules).
std::string Vst3TestModule::BuiltBundle() {
  const char* other = std::getenv("BRINDLE_TEST_VST3_BUNDLE");
  return other != nullptr && *other != '\0' ? other : BRINDLE_VST3_BUNDLE;
}

std::string Vst3TestModule::BinaryInside(const std::string& bundle_path) {
  std::string name = bundle_path;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind(".vst3");
  if (dot != std::string::npos) base = base.substr(0, dot);
  return name + "/Contents/x86_64-win/" + base + ".vst3";
}

Vst3TestModule::Vst3TestModule(const std::string& bundle_path) {
  library_ = dlopen(BinaryInside(bundle_path).c_str(), RTLD_LOCAL | RTLD_LAZY);
  if (library_ == nullptr) {
    const char* message = dlerror();
    error_ = message != nullptr ? message : "LoadLibrary failed";
    return;
  }
  auto entry = reinterpret_cast<DllFunction>(Symbol("InitDll"));
  auto get_factory = reinterpret_cast<GetFactoryFunction>(Symbol("GetPluginFactory"));
  if (entry == nullptr || get_factory == nullptr || Symbol("ExitDll") == nullptr) {
    error_ = "entry points missing";
    return;
  }
  if (!entry()) {
    error_ = "InitDll answered false";
    return;
  }
  factory_ = get_factory();
  if (factory_ == nullptr) error_ = "GetPluginFactory answered null";
}

Vst3TestModule::~Vst3TestModule() {
  if (library_ == nullptr) return;
  if (factory_ != nullptr) factory_->release();
  auto exit = reinterpret_cast<DllFunction>(Symbol("ExitDll"));
  if (exit != nullptr) exit();
  dlclose(library_);
}

void* Vst3TestModule::Symbol(const char* name) const {
  return library_ != nullptr ? dlsym(library_, name) : nullptr;
}

}  // namespace vst3test
