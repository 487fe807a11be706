// The module's one export, clap_entry, with the plug-in factory and the one
// descriptor behind it.
#include <cstring>
#include <mutex>

#include "BrindleVersion.h"
#include "framework/plug/IPlugBase.h"
#include "host/clap/ClapAbi.h"
#include "host/clap/ClapPlugin.h"

#if defined(_WIN32)
#define BRINDLE_CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define BRINDLE_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr const char* kPluginId = "com.dunmarsh.brindle";
constexpr const char* kDescription = "Splits a mono signal into its transient and sustained parts";
constexpr const char* const kFeatures[] = {"audio-effect", "transient-shaper", "mono", nullptr};

// Static, valid while the module is loaded (hosts may hold it until deinit).
const clap::PluginDescriptor& Descriptor() {
  static const clap::PluginDescriptor descriptor{
      clap::kVersion,
      kPluginId,
      plug::ModuleDescription().effect_name,
      plug::ModuleDescription().manufacturer_name,
      "",
      "",
      "",
      BRINDLE_VERSION_STRING,
      kDescription,
      kFeatures,
  };
  return descriptor;
}

std::mutex& EntryLock() {
  static std::mutex lock;
  return lock;
}
int entry_count = 0;  // under EntryLock

std::uint32_t PluginCount(const clap::PluginFactory*) { return 1; }

const clap::PluginDescriptor* PluginDescriptorAt(const clap::PluginFactory*, std::uint32_t index) {
  try {
    return index == 0 ? &Descriptor() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const clap::Plugin* CreatePlugin(const clap::PluginFactory*, const clap::Host* host,
                                 const char* plugin_id) {
  if (host == nullptr || plugin_id == nullptr || !clap::IsCompatible(host->clap_version) ||
      std::strcmp(plugin_id, kPluginId) != 0) {
    return nullptr;
  }
  try {
    auto* plugin = new plug::ClapPlugin(host, &Descriptor());
    return plugin->Record();
  } catch (...) {
    return nullptr;
  }
}

const clap::PluginFactory kFactory{PluginCount, PluginDescriptorAt, CreatePlugin};

// init and deinit are counted: hosts may call them more than once, and only the
// last deinit ends the module's use.
bool EntryInit(const char* /*plugin_path*/) {
  try {
    std::lock_guard<std::mutex> guard(EntryLock());
    ++entry_count;
    return true;
  } catch (...) {
    return false;
  }
}

void EntryDeinit() {
  try {
    std::lock_guard<std::mutex> guard(EntryLock());
    if (entry_count > 0) --entry_count;
  } catch (...) {
  }
}

const void* Factory(const char* factory_id) {
  if (factory_id == nullptr || std::strcmp(factory_id, clap::kPluginFactoryId) != 0) return nullptr;
  return &kFactory;
}

}  // namespace

BRINDLE_CLAP_EXPORT const clap::PluginEntry clap_entry{clap::kVersion, EntryInit, EntryDeinit,
                                                       Factory};
