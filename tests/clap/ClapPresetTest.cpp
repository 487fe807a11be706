// The factory presets as CLAP hosts find and load them: the test host's indexer
// lists them through the preset-discovery factory (one provider per plug-in, its
// one location the module itself, flagged as factory content), and each loads
// by its load key through preset-load with the description's values, which the
// host hears of and a saved state then holds. Whatever else a host passes is
// refused with the interface's answers.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/clap/ClapFixture.h"
#include "tests/hosts/clap/ClapPresetCrawl.h"

namespace clap_test {
namespace {

using testhost::CrawledPreset;
using testhost::CrawledProvider;
using testhost::EventList;
using testhost::MetadataReceiver;
using testhost::PresetIndexer;

constexpr std::uint32_t kPluginKind = clap::preset_location::kPlugin;
constexpr std::uint32_t kFileKind = clap::preset_location::kFile;
constexpr std::uint32_t kFactoryContent = clap::preset_flag::kFactoryContent;

const clap::PresetDiscoveryFactory& Discovery() {
  const clap::PresetDiscoveryFactory* factory = testhost::PresetFactory(Module());
  if (factory == nullptr) throw std::runtime_error("no preset-discovery factory");
  return *factory;
}

// The plain value the description gives parameter `p` in `preset`: the one the
// preset names, else the default; in range, whole for a choice.
double PresetValue(const plug::PresetDescription& preset, const plug::ParameterDescription& p) {
  double value = p.default_value;
  for (const plug::PresetValue& named : preset.values) {
    if (named.id == p.id) value = named.value;
  }
  value = std::clamp(value, p.minimum, p.maximum);
  return p.IsChoice() ? std::round(value) : value;
}

// ---- Discovery ----

TEST(ClapPresetDiscovery, AnsweredByTheFinalAndTheDraftId) {
  const clap::PluginEntry& entry = Module().Entry();
  const void* factory = entry.get_factory(clap::kPresetDiscoveryFactoryId);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(entry.get_factory(clap::kPresetDiscoveryFactoryDraftId), factory);
  EXPECT_NE(factory, entry.get_factory(clap::kPluginFactoryId));
}

// What a validating host's crawl checks: the factory's and the provider's own
// descriptor agree; each provider declares one location (the module, no path, no
// file types, no sound packs) and lists its plug-in's presets in the
// description's order, each under one universal plug-in id, flagged as factory
// content, with a load key unique in the plug-in.
TEST(ClapPresetDiscovery, OneProviderPerPluginListsItsFactoryPresets) {
  const std::vector<CrawledProvider> providers = testhost::CrawlPresets(Module());
  ASSERT_EQ(providers.size(), Plugins().size());
  std::set<std::string> provider_ids;
  std::set<std::string> plugins_listed;
  for (const CrawledProvider& provider : providers) {
    SCOPED_TRACE(provider.id);
    EXPECT_FALSE(provider.id.empty());
    EXPECT_TRUE(provider_ids.insert(provider.id).second) << "provider ids are unique";
    EXPECT_FALSE(provider.name.empty());
    EXPECT_TRUE(clap::IsCompatible(provider.version));
    ASSERT_TRUE(provider.created);
    EXPECT_TRUE(provider.same_descriptor) << "preset-discovery-descriptor-consistency";
    EXPECT_TRUE(provider.init_answer);
    EXPECT_EQ(provider.filetypes, 0);
    EXPECT_EQ(provider.soundpacks, 0);
    ASSERT_EQ(provider.locations.size(), 1u);
    EXPECT_EQ(provider.locations[0].kind, kPluginKind);
    EXPECT_FALSE(provider.locations[0].has_path);
    EXPECT_EQ(provider.locations[0].flags, kFactoryContent);
    EXPECT_FALSE(provider.locations[0].name.empty());
    EXPECT_EQ(provider.metadata_answers, std::vector<bool>{true});
    EXPECT_TRUE(provider.errors.empty());

    ASSERT_FALSE(provider.presets.empty());
    ASSERT_EQ(provider.presets[0].plugin_ids.size(), 1u);
    const std::string plugin_id = provider.presets[0].plugin_ids[0].second;
    const plug::PluginDescription* plugin = plug::FindPlugin(
        [&](const plug::PluginDescription& d) { return plugin_id == d.identity.clap_id; });
    ASSERT_NE(plugin, nullptr) << plugin_id;
    EXPECT_TRUE(plugins_listed.insert(plugin_id).second) << "one provider per plug-in";
    EXPECT_EQ(provider.vendor, plugin->manufacturer_name);
    ASSERT_EQ(provider.presets.size(), static_cast<std::size_t>(plugin->presets.size()));
    std::set<std::string> keys;
    for (std::size_t i = 0; i < provider.presets.size(); ++i) {
      const CrawledPreset& preset = provider.presets[i];
      SCOPED_TRACE(preset.name);
      EXPECT_EQ(preset.name, plugin->presets[static_cast<int>(i)].name);
      EXPECT_TRUE(preset.has_load_key);
      EXPECT_FALSE(preset.load_key.empty());
      EXPECT_TRUE(keys.insert(preset.load_key).second) << "load keys are unique";
      const std::vector<std::pair<std::string, std::string>> only_this = {{"clap", plugin_id}};
      EXPECT_EQ(preset.plugin_ids, only_this);
      EXPECT_TRUE(preset.flags_set);
      EXPECT_EQ(preset.flags, kFactoryContent);
      EXPECT_EQ(preset.creators, std::vector<std::string>{plugin->manufacturer_name});
    }
  }
  EXPECT_EQ(plugins_listed.size(), Plugins().size()) << "every plug-in's presets are listed";
}

TEST(ClapPresetDiscovery, FactoryRefusesWhatIsNotOneOfItsProviders) {
  const clap::PresetDiscoveryFactory& factory = Discovery();
  const std::uint32_t count = factory.count(&factory);
  EXPECT_EQ(factory.get_descriptor(&factory, count), nullptr);
  EXPECT_EQ(factory.get_descriptor(&factory, UINT32_MAX), nullptr);
  const clap::PresetDiscoveryFactory copy = factory;  // not the module's record
  EXPECT_EQ(copy.count(&copy), 0u);
  EXPECT_EQ(copy.get_descriptor(&copy, 0), nullptr);

  PresetIndexer indexer;
  const std::string id = factory.get_descriptor(&factory, 0)->id;
  const std::string longer = id + "2";
  clap::PresetDiscoveryIndexer old = *indexer.Record();
  old.clap_version = {0, 9, 0};  // a pre-release host
  clap::PresetDiscoveryIndexer no_locations = *indexer.Record();
  no_locations.declare_location = nullptr;
  struct Case {
    const char* what;
    const clap::PresetDiscoveryFactory* factory;
    const clap::PresetDiscoveryIndexer* indexer;
    const char* provider_id;
  } const cases[] = {
      {"no indexer", &factory, nullptr, id.c_str()},
      {"a pre-release indexer", &factory, &old, id.c_str()},
      {"an indexer that takes no locations", &factory, &no_locations, id.c_str()},
      {"no id", &factory, indexer.Record(), nullptr},
      {"an unknown id", &factory, indexer.Record(), "com.dunmarsh.unknown"},
      {"an id with more after it", &factory, indexer.Record(), longer.c_str()},
      {"a plug-in id", &factory, indexer.Record(), Original().identity.clap_id},
      {"a copy of the factory", &copy, indexer.Record(), id.c_str()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.factory->create(c.factory, c.indexer, c.provider_id), nullptr) << c.what;
  }
  EXPECT_TRUE(indexer.locations.empty()) << "nothing declared by a refused create";
}

// get_metadata answers false, with the receiver's on_error, for any location
// the provider did not declare; false without a usable receiver.
TEST(ClapPresetDiscovery, MetadataOfAnUnknownLocationFailsCleanly) {
  const clap::PresetDiscoveryFactory& factory = Discovery();
  for (std::uint32_t i = 0; i < factory.count(&factory); ++i) {
    PresetIndexer indexer;
    const clap::PresetDiscoveryProvider* provider =
        factory.create(&factory, indexer.Record(), factory.get_descriptor(&factory, i)->id);
    ASSERT_NE(provider, nullptr);
    SCOPED_TRACE(provider->desc->id);
    ASSERT_TRUE(provider->init(provider));
    struct Case {
      std::uint32_t kind;
      const char* location;
    } const cases[] = {{kFileKind, "/usr/lib/clap/Brindle.clap"},
                       {kFileKind, nullptr},
                       {kPluginKind, "/usr/lib/clap/Brindle.clap"},
                       {7, nullptr}};
    for (const Case& c : cases) {
      MetadataReceiver receiver;
      EXPECT_FALSE(provider->get_metadata(provider, c.kind, c.location, receiver.Record()))
          << c.kind << " " << (c.location ? c.location : "(null)");
      EXPECT_TRUE(receiver.presets.empty());
      EXPECT_EQ(receiver.errors.size(), 1u);
    }
    EXPECT_FALSE(provider->get_metadata(provider, kPluginKind, nullptr, nullptr));
    MetadataReceiver partial;
    clap::PresetDiscoveryMetadataReceiver no_begin = *partial.Record();
    no_begin.begin_preset = nullptr;
    EXPECT_FALSE(provider->get_metadata(provider, kPluginKind, nullptr, &no_begin));
    clap::PresetDiscoveryProvider copy = *provider;  // not the module's record
    MetadataReceiver receiver;
    EXPECT_FALSE(copy.get_metadata(&copy, kPluginKind, nullptr, receiver.Record()));
    EXPECT_FALSE(copy.init(&copy));
    provider->destroy(provider);
  }
}

// A host that wants no more presets of a location says so from begin_preset:
// the provider stops there.
TEST(ClapPresetDiscovery, StopsWhenTheHostRefusesAPreset) {
  const clap::PresetDiscoveryFactory& factory = Discovery();
  PresetIndexer indexer;
  const clap::PresetDiscoveryProvider* provider =
      factory.create(&factory, indexer.Record(), factory.get_descriptor(&factory, 0)->id);
  ASSERT_NE(provider, nullptr);
  ASSERT_TRUE(provider->init(provider));
  MetadataReceiver receiver;
  receiver.accept = 1;
  EXPECT_TRUE(provider->get_metadata(provider, kPluginKind, nullptr, receiver.Record()));
  EXPECT_EQ(receiver.presets.size(), 1u);
  EXPECT_EQ(receiver.calls_after_refusal, 0);
  provider->destroy(provider);
}

TEST(ClapPresetDiscovery, InitAnswersFalseWhenTheIndexerRefusesTheLocation) {
  const clap::PresetDiscoveryFactory& factory = Discovery();
  PresetIndexer indexer;
  indexer.refuse_locations = true;
  const clap::PresetDiscoveryProvider* provider =
      factory.create(&factory, indexer.Record(), factory.get_descriptor(&factory, 0)->id);
  ASSERT_NE(provider, nullptr);
  EXPECT_FALSE(provider->init(provider));
  provider->destroy(provider);
}

// ---- Loading ----

class ClapPresetLoad : public ClapPluginTest {
 protected:
  // Every effect parameter away from its default (to its other end), bypass on.
  void MoveEverythingAway() {
    EventList events;
    for (const plug::ParameterDescription& p : Description().parameters) {
      events.ParamValue(p.id, p.default_value == p.maximum ? p.minimum : p.maximum);
    }
    events.ParamValue(kBypassId, 1.0);
    In().Flush(&events);
  }
  std::vector<std::string> Keys() const { return testhost::LoadKeysOf(Module(), Id()); }
};

TEST_P(ClapPresetLoad, TheExtensionIsAnsweredByTheFinalAndTheDraftId) {
  const void* preset_load = In().Ext<clap::PluginPresetLoad>(clap::kPresetLoadExtension);
  ASSERT_NE(preset_load, nullptr);
  EXPECT_EQ(In().Ext<clap::PluginPresetLoad>(clap::kPresetLoadDraftExtension), preset_load);
}

// Each preset the crawl found loads by its load key, while processing: the
// parameters take the description's values (named, else the default), bypass
// stays, the host is told (values rescan, dirty, loaded), a state saved then
// holds the preset's values in another instance, and processing stays valid.
TEST_P(ClapPresetLoad, EachPresetLoadsByItsKeyWithTheDescriptionsValues) {
  const std::vector<std::string> keys = Keys();
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(Description().presets.size()));
  testhost::CheckedBlock<float> block(In().Ports(), 256);
  std::mt19937 random(5);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const plug::PresetDescription& preset = Description().presets[static_cast<int>(k)];
    SCOPED_TRACE(preset.name);
    MoveEverythingAway();
    testhost::ClapHostRecord& host = In().Host();
    const std::size_t rescans = host.rescans.size();
    const int dirty = host.dirty_marks;
    // Either way a host may pass "no path".
    ASSERT_TRUE(In().LoadPreset(keys[k].c_str(), kPluginKind, k % 2 ? "" : nullptr));
    for (const plug::ParameterDescription& p : Description().parameters) {
      EXPECT_EQ(In().Value(p.id), PresetValue(preset, p)) << p.name;
    }
    EXPECT_EQ(In().Value(kBypassId), 1.0) << "bypass is the host's, not the preset's";
    ASSERT_EQ(host.rescans.size(), rescans + 1);
    EXPECT_NE(host.rescans.back() & clap::param_rescan::kValues, 0u);
    EXPECT_EQ(host.rescans.back() & (clap::param_rescan::kInfo | clap::param_rescan::kAll), 0u);
    EXPECT_EQ(host.dirty_marks, dirty + 1);
    ASSERT_FALSE(host.presets_loaded.empty());
    EXPECT_EQ(host.presets_loaded.back(), keys[k]);
    EXPECT_TRUE(host.preset_errors.empty());

    const std::unique_ptr<testhost::ClapInstance> other = Another();
    ASSERT_TRUE(other->LoadState(In().SaveState()));
    for (const plug::ParameterDescription& p : Description().parameters) {
      EXPECT_EQ(other->Value(p.id), PresetValue(preset, p)) << p.name << ", saved and loaded";
    }
    block.FillRandom(random);
    EXPECT_EQ(block.Run(In(), 256), "");
  }
}

// A stored session's values stay the session's until a preset is loaded, and the
// preset then gives the description's values, not the session's.
TEST_P(ClapPresetLoad, APresetAfterAStateLoadStillGivesTheDescriptionsValues) {
  MoveEverythingAway();
  const std::vector<std::uint8_t> session = In().SaveState();
  const std::unique_ptr<testhost::ClapInstance> other = Another();
  ASSERT_TRUE(other->LoadState(session));
  const std::vector<std::string> keys = Keys();
  ASSERT_FALSE(keys.empty());
  ASSERT_TRUE(other->LoadPreset(keys[0].c_str()));
  for (const plug::ParameterDescription& p : Description().parameters) {
    EXPECT_EQ(other->Value(p.id), PresetValue(Description().presets[0], p)) << p.name;
  }
}

// Anything but one of this plug-in's keys at the module's own location is
// refused through the host's on_error, and changes nothing.
TEST_P(ClapPresetLoad, OtherLocationsAndKeysAreRefusedAndChangeNothing) {
  const std::vector<std::string> keys = Keys();
  ASSERT_FALSE(keys.empty());
  // A key only another plug-in of the module has.
  std::string foreign;
  for (const plug::PluginDescription* plugin : Plugins()) {
    for (const std::string& key : testhost::LoadKeysOf(Module(), plugin->identity.clap_id)) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) foreign = key;
    }
  }
  const std::string good = keys.back();
  const std::string longer = good + " ";
  struct Case {
    const char* what;
    std::uint32_t kind;
    const char* location;
    const char* key;
  } const cases[] = {
      {"a file location", kFileKind, "/usr/lib/clap/Brindle.clap", good.c_str()},
      {"a file location without a path", kFileKind, nullptr, good.c_str()},
      {"a path for the plug-in location", kPluginKind, "/usr/lib/clap/Brindle.clap", good.c_str()},
      {"an unknown kind", 9, nullptr, good.c_str()},
      {"no key", kPluginKind, nullptr, nullptr},
      {"an empty key", kPluginKind, nullptr, ""},
      {"an unknown key", kPluginKind, nullptr, "No Such Preset"},
      {"a key with more after it", kPluginKind, nullptr, longer.c_str()},
      {"another plug-in's key", kPluginKind, nullptr, foreign.empty() ? "-" : foreign.c_str()},
  };
  MoveEverythingAway();
  const std::vector<std::uint8_t> before = In().SaveState();
  testhost::ClapHostRecord& host = In().Host();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t errors = host.preset_errors.size();
    EXPECT_FALSE(In().LoadPreset(c.key, c.kind, c.location));
    EXPECT_EQ(In().SaveState(), before);
    EXPECT_EQ(host.preset_errors.size(), errors + 1);
  }
  EXPECT_TRUE(host.rescans.empty());
  EXPECT_EQ(host.dirty_marks, 0);
  EXPECT_TRUE(host.presets_loaded.empty());
}

// The host's preset-load is found under either id: its on_error and loaded are
// reached; a host without one still gets the load (and its false answers).
TEST(ClapPresetLoadHost, TheHostsExtensionIsFoundUnderTheFinalOrTheDraftId) {
  const clap::PluginFactory& factory = Module().Factory();
  const std::string id = Original().identity.clap_id;
  const std::string key = testhost::LoadKeysOf(Module(), id).at(0);
  for (const std::string& offered :
       std::vector<std::string>{clap::kPresetLoadExtension, clap::kPresetLoadDraftExtension, ""}) {
    SCOPED_TRACE(offered.empty() ? "none" : offered);
    testhost::ClapHostRecord host;
    host.preset_load_id = offered;
    const clap::Plugin* plugin = factory.create_plugin(&factory, host.Record(), id.c_str());
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    const auto* preset_load =
        static_cast<const clap::PluginPresetLoad*>(plugin->get_extension(plugin, clap::kPresetLoadExtension));
    ASSERT_NE(preset_load, nullptr);
    EXPECT_TRUE(preset_load->from_location(plugin, kPluginKind, nullptr, key.c_str()));
    EXPECT_FALSE(preset_load->from_location(plugin, kPluginKind, nullptr, "No Such Preset"));
    const std::size_t reached = offered.empty() ? 0 : 1;
    EXPECT_EQ(host.presets_loaded.size(), reached);
    EXPECT_EQ(host.preset_errors.size(), reached);
    EXPECT_EQ(host.rescans.size(), 1u);
    plugin->destroy(plugin);
  }
}

CLAP_FOR_EVERY_PLUGIN(ClapPresetLoad);

}  // namespace
}  // namespace clap_test
