// The module's one export, clap_entry, with the plug-in factory (one descriptor
// per plug-in of the module, made from its description) and the preset-discovery
// factory (ClapPresetDiscovery.h).
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/plug/IPlugBase.h"
#include "host/clap/ClapAbi.h"
#include "host/clap/ClapPlugin.h"
#include "host/clap/ClapPresetDiscovery.h"

#if defined(_WIN32)
#define BRINDLE_CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define BRINDLE_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// One plug-in's descriptor with the texts it points to.
struct DescriptorRecord {
  const plug::PluginDescription* description = nullptr;
  std::string version;                // "1.0.0"
  std::vector<const char*> features;  // the description's, then the closing null
  clap::PluginDescriptor descriptor{};
};

std::string VersionText(std::int32_t version) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d", plug::VersionMajor(version),
                plug::VersionMinor(version), plug::VersionPatch(version));
  return text;
}

// Static once made, valid while the module is loaded (hosts may hold them until
// deinit). Any thread: made on first use under the language's guard.
const std::vector<std::unique_ptr<DescriptorRecord>>& Descriptors() {
  static const std::vector<std::unique_ptr<DescriptorRecord>> records = [] {
    std::vector<std::unique_ptr<DescriptorRecord>> made;
    for (const plug::PluginDescription* description : plug::ModulePlugins()) {
      auto record = std::make_unique<DescriptorRecord>();
      record->description = description;
      record->version = VersionText(description->version);
      for (const char* feature : description->identity.clap_features) record->features.push_back(feature);
      record->features.push_back(nullptr);
      record->descriptor = clap::PluginDescriptor{
          clap::kVersion,
          description->identity.clap_id,
          description->effect_name,
          description->manufacturer_name,
          description->vendor_url,
          "",
          "",
          record->version.c_str(),
          description->summary,
          record->features.data(),
      };
      made.push_back(std::move(record));
    }
    return made;
  }();
  return records;
}

std::mutex& EntryLock() {
  static std::mutex lock;
  return lock;
}
int entry_count = 0;  // under EntryLock

std::uint32_t PluginCount(const clap::PluginFactory*) {
  try {
    return static_cast<std::uint32_t>(Descriptors().size());
  } catch (...) {
    return 0;
  }
}

const clap::PluginDescriptor* PluginDescriptorAt(const clap::PluginFactory*, std::uint32_t index) {
  try {
    const auto& records = Descriptors();
    return index < records.size() ? &records[index]->descriptor : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const clap::Plugin* CreatePlugin(const clap::PluginFactory*, const clap::Host* host,
                                 const char* plugin_id) {
  if (host == nullptr || plugin_id == nullptr || !clap::IsCompatible(host->clap_version)) {
    return nullptr;
  }
  try {
    // Exactly one of our ids: a host's id with anything appended is not.
    for (const auto& record : Descriptors()) {
      if (std::strcmp(plugin_id, record->descriptor.id) != 0) continue;
      auto* plugin = new plug::ClapPlugin(host, &record->descriptor, *record->description);
      return plugin->Record();
    }
    return nullptr;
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

// Any thread, concurrently too: constant records.
const void* Factory(const char* factory_id) {
  if (factory_id == nullptr) return nullptr;
  if (std::strcmp(factory_id, clap::kPluginFactoryId) == 0) return &kFactory;
  // Hosts built before the discovery factory was final ask by its draft id.
  if (std::strcmp(factory_id, clap::kPresetDiscoveryFactoryId) == 0 ||
      std::strcmp(factory_id, clap::kPresetDiscoveryFactoryDraftId) == 0) {
    return &plug::PresetDiscoveryFactory();
  }
  return nullptr;
}

}  // namespace

BRINDLE_CLAP_EXPORT const clap::PluginEntry clap_entry{clap::kVersion, EntryInit, EntryDeinit,
                                                       Factory};
