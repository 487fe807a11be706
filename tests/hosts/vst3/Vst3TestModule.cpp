/*
 * Finds the binary in a VST3 bundle, loads it and walks through the module's entry sequence up to
 * the factory. The constructor stops at the first failing step with factory_ still null and the
 * reason in error_, so callers check Loaded() before using Factory(). The destructor releases the
 * factory and calls the exit entry.
 */
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace vst3test {

namespace {

using GetFactoryFunction = vst3::IPluginFactory*(BRINDLE_VST3_API*)();
using ModuleEntryFunction = bool (*)(void*);
using DllFunction = bool (*)();

#if defined(_WIN32)
constexpr const char* kEntryName = "InitDll";
constexpr const char* kExitName = "ExitDll";
#else
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
#endif

}  // namespace

std::string Vst3TestModule::BuiltBundle() { return BRINDLE_VST3_BUNDLE; }

std::string Vst3TestModule::BinaryInside(const std::string& bundle_path) {
  std::string name = bundle_path;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind(".vst3");
  if (dot != std::string::npos) base = base.substr(0, dot);
  return name + "/Contents/" + testhosts::BundleBinaryFolder() + "/" + base +
         testhosts::BundleBinarySuffix(".vst3");
}

Vst3TestModule::Vst3TestModule(const std::string& bundle_path)
    : library_(BinaryInside(bundle_path)) {
  if (!library_.Loaded()) {
    error_ = library_.Error();
    return;
  }
  auto get_factory = library_.Entry<GetFactoryFunction>("GetPluginFactory");
  // All three symbols are checked before any is called, so a module without an exit entry is never
  // entered.
  if (library_.Symbol(kEntryName) == nullptr || get_factory == nullptr ||
      library_.Symbol(kExitName) == nullptr) {
    error_ = "entry points missing";
    return;
  }
#if defined(_WIN32)
  const bool entered = library_.Entry<DllFunction>(kEntryName)();
#else
  const bool entered = library_.Entry<ModuleEntryFunction>(kEntryName)(library_.Handle());
#endif
  if (!entered) {
    error_ = std::string(kEntryName) + " answered false";
    return;
  }
  factory_ = get_factory();
  if (factory_ == nullptr) error_ = "GetPluginFactory answered null";
}

Vst3TestModule::~Vst3TestModule() {
  if (!library_.Loaded()) return;
  // The factory's code lives in the module, so it is released before the exit entry runs. library_
  // is destroyed only after this body, which keeps the binary loaded for both calls.
  if (factory_ != nullptr) factory_->release();
  auto exit = library_.Entry<DllFunction>(kExitName);
  if (exit != nullptr) exit();
}

}  // namespace vst3test
