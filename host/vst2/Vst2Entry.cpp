// The module's entry points: VSTPluginMain and its older name main. They are
// the only symbols the module exports. VST2 has one plug-in per binary: each
// binary is built with BRINDLE_VST2_UNIQUE_ID, the unique ID of the plug-in of
// plug::ModulePlugins() it carries (host/vst2/CMakeLists.txt).

#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/EntryBarrier.h"
#include "framework/plug/IPlugBase.h"
#include "host/vst2/IPlugVST.h"
#include "host/vst2/Vst2Abi.h"

#define BRINDLE_VST2_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef BRINDLE_VST2_UNIQUE_ID
#error "BRINDLE_VST2_UNIQUE_ID names the plug-in this binary carries"
#endif

namespace {

constexpr char kUniqueId[] = BRINDLE_VST2_UNIQUE_ID;
static_assert(sizeof(kUniqueId) == 5, "a VST2 unique ID has four characters");

// The plug-in this binary carries; null when the module's list has none of that ID.
const plug::PluginDescription* CarriedPlugin() {
  return plug::PluginByUniqueId(plug::FourCharCode(kUniqueId[0], kUniqueId[1], kUniqueId[2], kUniqueId[3]));
}

// Construction of plug-in objects is serialised across the whole process;
// the lock is made on first use.
std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

vst2::EffectRecord* CreateInstance(vst2::HostCallback host) noexcept {
  return plug::Barrier("VSTPluginMain", static_cast<vst2::EffectRecord*>(nullptr),
                       [&]() -> vst2::EffectRecord* {
                         const plug::PluginDescription* plugin = CarriedPlugin();
                         if (plugin == nullptr) {
                           plug::diagnostics::ReportFailure("VSTPluginMain",
                                                            "the module lists no plug-in of this binary's ID");
                           return nullptr;
                         }
                         std::lock_guard<std::mutex> guard(CreationLock());
                         std::unique_ptr<plug::IPlugBase> core = plug::CreatePlug(*plugin);
                         if (!core) return nullptr;
                         auto adapter = std::make_unique<plug::IPlugVST>(std::move(core), host);
                         // Owned by the host from here on; freed when the host closes the effect.
                         return adapter.release()->Record();
                       });
}

}  // namespace

BRINDLE_VST2_EXPORT vst2::EffectRecord* VSTPluginMain(vst2::HostCallback host) noexcept {
  return CreateInstance(host);
}

// The older entry name. A shared object cannot name a C++ function main, so
// this one carries main as its assembler name.
BRINDLE_VST2_EXPORT vst2::EffectRecord* VSTPluginMainLegacy(vst2::HostCallback host) noexcept
    __asm__("main");

vst2::EffectRecord* VSTPluginMainLegacy(vst2::HostCallback host) noexcept {
  // Called as a program's main, the argument is an argument count, not a
  // callback: refuse rather than call it.
  if (host != nullptr && reinterpret_cast<uintptr_t>(host) < 4096) {
    return plug::diagnostics::Misuse<vst2::EffectRecord*>(nullptr, "main",
                                                          "called as a program's main");
  }
  return CreateInstance(host);
}
