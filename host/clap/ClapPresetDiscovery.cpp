/*
 * Lets a CLAP host list the factory presets of the module's plug-ins without creating an instance
 * of them. The host counts the providers, reads their descriptors and creates one by id, which
 * gives it a record bound to its own indexer. The record's init then declares a single location
 * inside the module, get_metadata walks one plug-in's presets into the host's receiver, and
 * destroy frees the provider. Descriptors and providers point into one table built on first use,
 * so they rely on it staying in place.
 */
#include "host/clap/ClapPresetDiscovery.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/plug/EntryBarrier.h"
#include "framework/plug/ModuleContents.h"
#include "host/clap/ClapFactoryPresets.h"

namespace plug {

namespace {

// One plug-in's provider descriptor with the texts it points to.
struct ProviderEntry {
  const PluginDescription* plugin = nullptr;
  std::string id, name;
  clap::PresetDiscoveryProviderDescriptor descriptor{};
};

// Static once made, valid while the module is loaded. Any thread: made on first
// use under the language's guard.
const std::vector<std::unique_ptr<ProviderEntry>>& Entries() {
  // Each entry has its own allocation because its descriptor points into its own strings: a short
  // string may keep its characters inside the object, so moving entries as the vector grows could
  // leave those pointers dangling.
  static const std::vector<std::unique_ptr<ProviderEntry>> entries = [] {
    std::vector<std::unique_ptr<ProviderEntry>> made;
    for (const PluginDescription* plugin : ModulePlugins()) {
      auto entry = std::make_unique<ProviderEntry>();
      entry->plugin = plugin;
      entry->id = clap_presets::ProviderId(*plugin);
      entry->name = clap_presets::ProviderName(*plugin);
      // Taken only after id and name have their final text; changing either later could invalidate
      // these pointers.
      entry->descriptor = clap::PresetDiscoveryProviderDescriptor{
          clap::kVersion, entry->id.c_str(), entry->name.c_str(), plugin->manufacturer_name};
      made.push_back(std::move(entry));
    }
    return made;
  }();
  return entries;
}

// One provider the host created: the record it calls through, bound to the
// indexer it was created with.
class Provider {
 public:
  // Keeps both arguments by address and calls nothing on the indexer yet; the location is declared
  // in init.
  Provider(const ProviderEntry& entry, const clap::PresetDiscoveryIndexer* indexer)
      : entry_(entry), indexer_(indexer) {
    record_.desc = &entry.descriptor;
    // The record leads back to this object by address, so the object must stay where it was made.
    record_.provider_data = this;
    // init, destroy, get_metadata and get_extension: the host's indexing thread,
    // one call at a time.
    record_.init = [](const clap::PresetDiscoveryProvider* p) {
      return Guarded("CLAP preset provider.init", p, false, [](Provider& s) { return s.Init(); });
    };
    // Doesn't go through Guarded, which needs a result to return, while destroy has none.
    record_.destroy = [](const clap::PresetDiscoveryProvider* p) {
      Provider* self = From(p);
      if (self == nullptr) {
        return diagnostics::ReportMisuse("CLAP preset provider.destroy", "not one of our providers");
      }
      Barrier("CLAP preset provider.destroy", [&] { delete self; });
    };
    record_.get_metadata = [](const clap::PresetDiscoveryProvider* p, std::uint32_t kind,
                              const char* location, const clap::PresetDiscoveryMetadataReceiver* receiver) {
      return Guarded("CLAP preset provider.get_metadata", p, false,
                     [&](Provider& s) { return s.Metadata(kind, location, receiver); });
    };
    record_.get_extension = [](const clap::PresetDiscoveryProvider*, const char*) -> const void* {
      return nullptr;
    };
  }
  ~Provider() { record_.provider_data = nullptr; }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  const clap::PresetDiscoveryProvider* Record() const { return &record_; }

 private:
  // Comparing addresses turns away a copy of the record: it carries the same provider_data but
  // isn't the record inside the object.
  static Provider* From(const clap::PresetDiscoveryProvider* provider) {
    if (provider == nullptr || provider->provider_data == nullptr) return nullptr;
    auto* self = static_cast<Provider*>(provider->provider_data);
    return self->Record() == provider ? self : nullptr;
  }

  // Finds the object before running the call; the same fallback answers a foreign record and is
  // handed to Barrier for the call itself.
  template <typename Result, typename Call>
  static Result Guarded(const char* entry, const clap::PresetDiscoveryProvider* provider,
                        Result fallback, Call call) {
    Provider* self = From(provider);
    if (self == nullptr) return diagnostics::Misuse(fallback, entry, "not one of our providers");
    return Barrier(entry, fallback, [&] { return call(*self); });
  }

  // The one location: inside the module. No file types, no sound packs.
  bool Init() {
    // Held in a member so the pointer given to the indexer outlives this call. The path is null
    // because the presets are inside the plug-in, and the host's answer becomes the result of
    // init.
    location_ = clap::PresetDiscoveryLocation{clap::preset_flag::kFactoryContent,
                                              clap_presets::kLocationName,
                                              clap::preset_location::kPlugin, nullptr};
    return indexer_->declare_location(indexer_, &location_);
  }

  bool Metadata(std::uint32_t kind, const char* location,
                const clap::PresetDiscoveryMetadataReceiver* receiver) {
    constexpr const char* kWhere = "CLAP preset provider.get_metadata";
    // These two callbacks are needed for each preset; the others are optional and tested where
    // they are used.
    if (receiver == nullptr || receiver->begin_preset == nullptr || receiver->add_plugin_id == nullptr) {
      return diagnostics::Misuse(false, kWhere, "no receiver, or one without begin_preset or add_plugin_id");
    }
    if (!clap_presets::IsModuleLocation(kind, location)) {
      if (receiver->on_error != nullptr) {
        receiver->on_error(receiver, 0, "not a location of this provider: its presets are inside the module");
      }
      return false;
    }
    const PluginDescription& plugin = *entry_.plugin;
    const clap::UniversalPluginId plugin_id{clap::kPluginAbiClap, plugin.identity.clap_id};
    for (const PresetDescription& preset : plugin.presets) {
      // Opens a preset that the calls below then describe. False means the host wants no more: if
      // it refuses the second of three, the first is complete, the second gets no details and the
      // third isn't offered. The result is still true, since stopping early is the host's choice.
      if (!receiver->begin_preset(receiver, preset.name, clap_presets::LoadKey(preset))) break;
      receiver->add_plugin_id(receiver, &plugin_id);
      if (receiver->set_flags != nullptr) receiver->set_flags(receiver, clap::preset_flag::kFactoryContent);
      if (receiver->add_creator != nullptr) receiver->add_creator(receiver, plugin.manufacturer_name);
    }
    return true;
  }

  clap::PresetDiscoveryProvider record_{};
  const ProviderEntry& entry_;
  const clap::PresetDiscoveryIndexer* indexer_;
  clap::PresetDiscoveryLocation location_{};
};

// Declared ahead because the functions below compare against its address, while its definition
// needs those functions.
extern const clap::PresetDiscoveryFactory kFactory;

// The factory's functions: any thread, concurrently too (constant records; each
// provider made is the caller's own).
std::uint32_t ProviderCount(const clap::PresetDiscoveryFactory* factory) {
  if (factory != &kFactory) return 0;
  return Barrier("CLAP preset discovery.count", 0u,
                 [] { return static_cast<std::uint32_t>(Entries().size()); });
}

const clap::PresetDiscoveryProviderDescriptor* ProviderDescriptorAt(
    const clap::PresetDiscoveryFactory* factory, std::uint32_t index) {
  if (factory != &kFactory) return nullptr;
  return Barrier("CLAP preset discovery.get_descriptor",
                 static_cast<const clap::PresetDiscoveryProviderDescriptor*>(nullptr), [&] {
                   const auto& entries = Entries();
                   // With two entries, 0 and 1 give a descriptor and 2 gives null.
                   return index < entries.size() ? &entries[index]->descriptor : nullptr;
                 });
}

const clap::PresetDiscoveryProvider* CreateProvider(const clap::PresetDiscoveryFactory* factory,
                                                    const clap::PresetDiscoveryIndexer* indexer,
                                                    const char* provider_id) {
  constexpr const char* kWhere = "CLAP preset discovery.create";
  using Answer = const clap::PresetDiscoveryProvider*;
  // The order matters: the indexer is tested for null before its version is read, and the version
  // before its callback. Init relies on this check when it calls declare_location untested.
  if (factory != &kFactory || indexer == nullptr || provider_id == nullptr ||
      !clap::IsCompatible(indexer->clap_version) || indexer->declare_location == nullptr) {
    return diagnostics::Misuse(Answer{nullptr}, kWhere,
                               "not our factory, no provider id, or no indexer that takes locations");
  }
  return Barrier(kWhere, Answer{nullptr}, [&]() -> Answer {
    // Exactly one of our ids.
    for (const auto& entry : Entries()) {
      // Compares the text, not the pointer. The new provider belongs to the host from here on and
      // is released through the record's destroy; an unknown id gives null.
      if (entry->id == provider_id) return (new Provider(*entry, indexer))->Record();
    }
    return nullptr;
  });
}

const clap::PresetDiscoveryFactory kFactory{ProviderCount, ProviderDescriptorAt, CreateProvider};

}  // namespace

// Callers must pass this very object back, since a copy at another address is refused by the
// functions above.
const clap::PresetDiscoveryFactory& PresetDiscoveryFactory() { return kFactory; }

}  // namespace plug
