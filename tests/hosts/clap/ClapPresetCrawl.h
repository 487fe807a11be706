#pragma once

// What a host's preset indexer sees of the module: it takes the
// preset-discovery factory from clap_entry, creates each provider with an
// indexer that records what the provider declares, and reads the metadata of
// every declared location through a receiver that records every call. Strings
// are copied as they arrive (the module's pointers are only good during a call).

#include <cstdint>
#include <string>
#include <vector>

#include "host/clap/ClapAbi.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace testhost {

struct CrawledLocation {
  std::uint32_t flags = 0;
  std::string name;
  std::uint32_t kind = 0;
  bool has_path = false;  // the location string was not null
  std::string path;
};

struct CrawledPreset {
  std::string name, load_key;
  bool has_load_key = false;
  std::vector<std::pair<std::string, std::string>> plugin_ids;  // (abi, id)
  bool flags_set = false;
  std::uint32_t flags = 0;
  std::vector<std::string> creators;
};

// The indexer a host passes to create: counts and keeps the declarations.
class PresetIndexer {
 public:
  PresetIndexer();
  PresetIndexer(const PresetIndexer&) = delete;
  PresetIndexer& operator=(const PresetIndexer&) = delete;
  const clap::PresetDiscoveryIndexer* Record() const { return &indexer_; }

  bool refuse_locations = false;  // declare_location answers false
  int filetypes = 0, soundpacks = 0;
  std::vector<CrawledLocation> locations;

 private:
  clap::PresetDiscoveryIndexer indexer_{};
};

// The receiver a host passes to get_metadata.
class MetadataReceiver {
 public:
  MetadataReceiver();
  MetadataReceiver(const MetadataReceiver&) = delete;
  MetadataReceiver& operator=(const MetadataReceiver&) = delete;
  const clap::PresetDiscoveryMetadataReceiver* Record() const { return &receiver_; }

  std::size_t accept = SIZE_MAX;  // begin_preset answers false after this many
  std::vector<CrawledPreset> presets;
  std::vector<std::string> errors;
  int calls_after_refusal = 0;  // calls for a preset begin_preset refused

 private:
  static CrawledPreset* Current(const clap::PresetDiscoveryMetadataReceiver* receiver);
  clap::PresetDiscoveryMetadataReceiver receiver_{};
  bool refused_ = false;
};

// One provider, crawled.
struct CrawledProvider {
  std::string id, name, vendor;  // the factory's descriptor
  clap::Version version{};
  bool created = false;
  bool same_descriptor = false;  // the provider's own descriptor has the factory's fields
  bool init_answer = false;
  int filetypes = 0, soundpacks = 0;
  std::vector<CrawledLocation> locations;
  std::vector<bool> metadata_answers;  // per location
  std::vector<CrawledPreset> presets;  // over every location
  std::vector<std::string> errors;
};

// The module's preset-discovery factory (the final id), or null.
const clap::PresetDiscoveryFactory* PresetFactory(const ClapModule& module);
// Every provider of the module, in the factory's order; empty without a factory.
std::vector<CrawledProvider> CrawlPresets(const ClapModule& module);
// The load keys of the presets the crawl found for plug-in `plugin_id`, in order.
std::vector<std::string> LoadKeysOf(const ClapModule& module, const std::string& plugin_id);

}  // namespace testhost
