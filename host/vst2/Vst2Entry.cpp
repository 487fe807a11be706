// The module's entry points: VSTPluginMain and its older name main. They are
// the only symbols the module exports.

#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/EntryBarrier.h"
#include "framework/plug/IPlugBase.h"
#include "host/vst2/IPlugVST.h"
#include "host/vst2/Vst2Abi.h"

#define BRINDLE_VST2_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Construction of plug-in objects is serialised across the whole process;
// the lock is made on first use.
std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

vst2::EffectRecord* CreateInstance(vst2::HostCallback host) noexcept {
  return plug::Barrier("VSTPluginMain", static_cast<vst2::EffectRecord*>(nullptr),
                       [&]() -> vst2::EffectRecord* {
                         std::lock_guard<std::mutex> guard(CreationLock());
                         std::unique_ptr<plug::IPlugBase> core = plug::CreatePlug();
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
