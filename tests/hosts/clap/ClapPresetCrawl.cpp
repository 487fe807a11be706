/*
 * Walks a CLAP module's preset discovery as a host would and keeps the answers as plain data that
 * tests can compare. CrawlPresets goes from the factory to a provider, runs its init against a
 * PresetIndexer, then asks for the metadata of the locations that indexer collected, with a fresh
 * MetadataReceiver for each. Both record classes hand the module a C struct of callbacks whose
 * data pointer leads back to the object holding the results. LoadKeysOf narrows a crawl down to
 * one plug-in's load keys.
 */
#include "tests/hosts/clap/ClapPresetCrawl.h"

#include <cstring>

namespace testhost {

namespace {

// A null string becomes an empty one, since building a std::string from null is undefined;
// has_path and has_load_key keep the difference where it counts.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

PresetIndexer& IndexerOf(const clap::PresetDiscoveryIndexer* indexer) {
  return *static_cast<PresetIndexer*>(indexer->indexer_data);
}

MetadataReceiver& ReceiverOf(const clap::PresetDiscoveryMetadataReceiver* receiver) {
  return *static_cast<MetadataReceiver*>(receiver->receiver_data);
}

}  // namespace

// The lambdas capture nothing so that they convert to C function pointers; the object travels in
// indexer_data instead, so it must stay in place while a provider holds the record.
PresetIndexer::PresetIndexer() {
  indexer_.clap_version = clap::kVersion;
  indexer_.name = "Brindle test indexer";
  indexer_.vendor = "Dunmarsh";
  indexer_.url = "";
  indexer_.version = "1.0";
  indexer_.indexer_data = this;
  indexer_.declare_filetype = [](const clap::PresetDiscoveryIndexer* i, const clap::PresetDiscoveryFiletype*) {
    ++IndexerOf(i).filetypes;
    return true;
  };
  indexer_.declare_location = [](const clap::PresetDiscoveryIndexer* i,
                                 const clap::PresetDiscoveryLocation* location) {
    PresetIndexer& self = IndexerOf(i);
    if (location == nullptr) return false;
    // Stored even when refuse_locations makes the answer false, so a test still sees what was
    // declared.
    self.locations.push_back(CrawledLocation{location->flags, Text(location->name), location->kind,
                                             location->location != nullptr, Text(location->location)});
    return !self.refuse_locations;
  };
  indexer_.declare_soundpack = [](const clap::PresetDiscoveryIndexer* i, const clap::PresetDiscoverySoundpack*) {
    ++IndexerOf(i).soundpacks;
    return true;
  };
  indexer_.get_extension = [](const clap::PresetDiscoveryIndexer*, const char*) -> const void* {
    return nullptr;
  };
}

MetadataReceiver::MetadataReceiver() {
  receiver_.receiver_data = this;
  receiver_.on_error = [](const clap::PresetDiscoveryMetadataReceiver* r, std::int32_t, const char* message) {
    ReceiverOf(r).errors.push_back(Text(message));
  };
  receiver_.begin_preset = [](const clap::PresetDiscoveryMetadataReceiver* r, const char* name,
                              const char* load_key) {
    MetadataReceiver& self = ReceiverOf(r);
    // With accept at 2, the third begin_preset finds two presets and is refused. refused_ then
    // stays set until a later one is accepted, so the describing calls in between do not land on
    // the second preset.
    if (self.presets.size() >= self.accept) {
      self.refused_ = true;
      return false;
    }
    self.refused_ = false;
    CrawledPreset preset;
    preset.name = Text(name);
    preset.has_load_key = load_key != nullptr;
    preset.load_key = Text(load_key);
    self.presets.push_back(preset);
    return true;
  };
  receiver_.add_plugin_id = [](const clap::PresetDiscoveryMetadataReceiver* r, const clap::UniversalPluginId* id) {
    if (CrawledPreset* preset = Current(r); preset != nullptr && id != nullptr) {
      preset->plugin_ids.emplace_back(Text(id->abi), Text(id->id));
    }
  };
  // The id is dropped; Current is called for its side effect of counting a call that has no open
  // preset.
  receiver_.set_soundpack_id = [](const clap::PresetDiscoveryMetadataReceiver* r, const char*) { Current(r); };
  receiver_.set_flags = [](const clap::PresetDiscoveryMetadataReceiver* r, std::uint32_t flags) {
    if (CrawledPreset* preset = Current(r)) {
      preset->flags_set = true;
      preset->flags = flags;
    }
  };
  receiver_.add_creator = [](const clap::PresetDiscoveryMetadataReceiver* r, const char* creator) {
    if (CrawledPreset* preset = Current(r)) preset->creators.push_back(Text(creator));
  };
  receiver_.set_description = [](const clap::PresetDiscoveryMetadataReceiver* r, const char*) { Current(r); };
  receiver_.set_timestamps = [](const clap::PresetDiscoveryMetadataReceiver* r, std::uint64_t, std::uint64_t) {
    Current(r);
  };
  receiver_.add_feature = [](const clap::PresetDiscoveryMetadataReceiver* r, const char*) { Current(r); };
  receiver_.add_extra_info = [](const clap::PresetDiscoveryMetadataReceiver* r, const char*, const char*) {
    Current(r);
  };
}

// The preset begin_preset opened last, for the calls that describe it; null
// (and counted) after a refusal.
CrawledPreset* MetadataReceiver::Current(const clap::PresetDiscoveryMetadataReceiver* r) {
  MetadataReceiver& self = ReceiverOf(r);
  // A describing call that comes before the first begin_preset is counted here too, as presets is
  // still empty then.
  if (self.refused_ || self.presets.empty()) {
    ++self.calls_after_refusal;
    return nullptr;
  }
  return &self.presets.back();
}

const clap::PresetDiscoveryFactory* PresetFactory(const ClapModule& module) {
  return static_cast<const clap::PresetDiscoveryFactory*>(
      module.Entry().get_factory(clap::kPresetDiscoveryFactoryId));
}

std::vector<CrawledProvider> CrawlPresets(const ClapModule& module) {
  std::vector<CrawledProvider> crawled;
  const clap::PresetDiscoveryFactory* factory = PresetFactory(module);
  if (factory == nullptr) return crawled;
  for (std::uint32_t i = 0; i < factory->count(factory); ++i) {
    CrawledProvider result;
    const clap::PresetDiscoveryProviderDescriptor* descriptor = factory->get_descriptor(factory, i);
    // A null descriptor still leaves a default entry, so crawled[i] stays the factory's provider
    // i.
    if (descriptor == nullptr) {
      crawled.push_back(result);
      continue;
    }
    result.id = Text(descriptor->id);
    result.name = Text(descriptor->name);
    result.vendor = Text(descriptor->vendor);
    result.version = descriptor->clap_version;
    // A new indexer for each provider keeps their counts apart; declared out here, it outlives the
    // provider's destroy.
    PresetIndexer indexer;
    const clap::PresetDiscoveryProvider* provider =
        factory->create(factory, indexer.Record(), result.id.c_str());
    result.created = provider != nullptr;
    if (provider != nullptr) {
      // Compared by content, not by pointer, as the provider may return its own copy of the
      // descriptor.
      const clap::PresetDiscoveryProviderDescriptor* own = provider->desc;
      result.same_descriptor = own != nullptr && Text(own->id) == result.id &&
                               Text(own->name) == result.name && Text(own->vendor) == result.vendor &&
                               std::memcmp(&own->clap_version, &result.version, sizeof result.version) == 0;
      // Declarations arrive through the indexer's callbacks, so its counts and locations are
      // copied only after init, whatever init answered.
      result.init_answer = provider->init(provider);
      result.filetypes = indexer.filetypes;
      result.soundpacks = indexer.soundpacks;
      result.locations = indexer.locations;
      for (const CrawledLocation& location : indexer.locations) {
        MetadataReceiver receiver;
        // metadata_answers[n] belongs to locations[n], while presets and errors are pooled. A
        // location declared with a null path gets null back, not an empty string.
        result.metadata_answers.push_back(provider->get_metadata(
            provider, location.kind, location.has_path ? location.path.c_str() : nullptr, receiver.Record()));
        result.presets.insert(result.presets.end(), receiver.presets.begin(), receiver.presets.end());
        result.errors.insert(result.errors.end(), receiver.errors.begin(), receiver.errors.end());
      }
      provider->destroy(provider);
    }
    crawled.push_back(result);
  }
  return crawled;
}

// ClapEffect::SelectPreset uses a position in this list as the preset number, so the crawl's order
// must be kept. A preset without a load key adds an empty string.
std::vector<std::string> LoadKeysOf(const ClapModule& module, const std::string& plugin_id) {
  std::vector<std::string> keys;
  for (const CrawledProvider& provider : CrawlPresets(module)) {
    for (const CrawledPreset& preset : provider.presets) {
      for (const auto& [abi, id] : preset.plugin_ids) {
        if (abi == "clap" && id == plugin_id) keys.push_back(preset.load_key);
      }
    }
  }
  return keys;
}

}  // namespace testhost
