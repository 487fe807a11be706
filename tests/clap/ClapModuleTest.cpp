// The module as a host scans it: its one export, the entry's counting, one
// descriptor per plug-in, and the ports and extensions of each plug-in's
// instance (the validating host's library checks are in ClapValidationTest.cpp).
#include <cstdio>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "BrindleVersion.h"
#include "tests/clap/ClapFixture.h"

namespace clap_test {
namespace {

const clap::PluginFactory& Factory() { return Module().Factory(); }

#if !defined(_WIN32)
// The ELF dynamic symbols (tests/windows checks the PE export table under Wine).
TEST(ClapModule, ExportsOnlyTheEntryRecord) {
  const std::string command = "nm -D --defined-only '" + Module().Path() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) symbols.emplace_back(line);
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(symbols.size(), 1u);
  // A data symbol (D), not a function.
  EXPECT_NE(symbols[0].find(" D clap_entry"), std::string::npos) << symbols[0];
}
#endif

TEST(ClapModule, InitAndDeinitAreCountedAndSafeToRepeat) {
  // The program's module holds one init; more pairs, and a deinit too many,
  // leave it working.
  const clap::PluginEntry& entry = Module().Entry();
  EXPECT_TRUE(entry.init(Module().Path().c_str()));
  EXPECT_TRUE(entry.init(Module().Path().c_str()));
  entry.deinit();
  entry.deinit();
  testhost::ClapInstance instance(Module());
  EXPECT_TRUE(instance.Activate(44100.0, 1, 64));
}

std::vector<std::string> FeaturesOf(const clap::PluginDescriptor& d) {
  std::vector<std::string> features;
  for (const char* const* f = d.features; *f != nullptr; ++f) features.emplace_back(*f);
  return features;
}

TEST(ClapModule, OneDescriptorPerPluginInTheModulesOrder) {
  const std::vector<const plug::PluginDescription*> plugins = Plugins();
  ASSERT_EQ(Factory().get_plugin_count(&Factory()), plugins.size());
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), static_cast<std::uint32_t>(plugins.size())),
            nullptr);
  std::set<std::string> ids;
  for (std::uint32_t i = 0; i < plugins.size(); ++i) {
    const plug::PluginDescription& p = *plugins[i];
    SCOPED_TRACE(p.effect_name);
    const clap::PluginDescriptor* d = Factory().get_plugin_descriptor(&Factory(), i);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), i), d);  // the same record every time
    EXPECT_TRUE(clap::IsCompatible(d->clap_version));
    EXPECT_STREQ(d->id, p.identity.clap_id);
    EXPECT_TRUE(ids.insert(d->id).second);
    EXPECT_STREQ(d->name, p.effect_name);
    EXPECT_STREQ(d->vendor, p.manufacturer_name);
    EXPECT_STREQ(d->url, p.vendor_url);
    EXPECT_STREQ(d->description, p.summary);
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d.%d", plug::VersionMajor(p.version),
                  plug::VersionMinor(p.version), plug::VersionPatch(p.version));
    EXPECT_STREQ(d->version, version);
    for (const char* text : {d->manual_url, d->support_url}) EXPECT_NE(text, nullptr);
    EXPECT_EQ(FeaturesOf(*d), std::vector<std::string>(p.identity.clap_features.begin(),
                                                       p.identity.clap_features.end()));
  }
}

// What hosts have stored of the first plug-in, written out rather than read
// from the description.
TEST(ClapModule, TheOriginalKeepsItsIdentity) {
  const clap::PluginDescriptor* d = Factory().get_plugin_descriptor(&Factory(), 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "com.dunmarsh.brindle");
  EXPECT_STREQ(d->name, "Brindle");
  EXPECT_STREQ(d->vendor, "Dunmarsh");
  EXPECT_STREQ(d->version, BRINDLE_VERSION_STRING);
  EXPECT_EQ(FeaturesOf(*d), (std::vector<std::string>{"audio-effect", "transient-shaper", "mono"}));
}

TEST(ClapModule, EveryPluginIsCreatedByItsIdAndCarriesItsDescriptor) {
  for (std::uint32_t i = 0; i < Factory().get_plugin_count(&Factory()); ++i) {
    const clap::PluginDescriptor* d = Factory().get_plugin_descriptor(&Factory(), i);
    testhost::ClapInstance instance(Module(), d->id);
    EXPECT_EQ(instance.Plugin()->desc, d) << d->id;
    EXPECT_TRUE(instance.Activate(44100.0, 1, 64)) << d->id;
  }
}

class ClapPluginModule : public ClapPluginTest {};

TEST_P(ClapPluginModule, ExtensionsAnsweredAndUnknownOnesNull) {
  const clap::Plugin* p = In().Plugin();
  for (const char* id : {clap::kParamsExtension, clap::kAudioPortsExtension, clap::kStateExtension,
                         clap::kLatencyExtension, clap::kPresetLoadExtension, clap::kRenderExtension}) {
    EXPECT_NE(p->get_extension(p, id), nullptr) << id;
  }
  // The gui only for a plug-in with an editor. The host's timer and descriptor
  // watch drive an X11 window; a Win32 window runs on the host's message loop
  // and a timer of its own.
  EXPECT_EQ(p->get_extension(p, clap::kGuiExtension) != nullptr, Description().has_editor);
  for (const char* id : {clap::kTimerSupportExtension, clap::kPosixFdSupportExtension}) {
#if defined(_WIN32)
    EXPECT_EQ(p->get_extension(p, id), nullptr) << id;
#else
    EXPECT_EQ(p->get_extension(p, id) != nullptr, Description().has_editor) << id;
#endif
  }
  for (const char* id : {"clap.note-ports", "clap.tail", "clap.params/2", "", "clap.state-context/2"}) {
    EXPECT_EQ(p->get_extension(p, id), nullptr) << id;
  }
  EXPECT_EQ(p->get_extension(p, nullptr), nullptr);
  const auto* latency = In().Ext<clap::PluginLatency>(clap::kLatencyExtension);
  EXPECT_EQ(latency->get(p), static_cast<std::uint32_t>(Description().latency));
}

// The render mode: either of the two the interface has, before activation or while
// active; any other answers false. Nothing in the effect needs real time.
TEST_P(ClapPluginModule, RenderTakesTheRealtimeAndOfflineModesOnly) {
  const clap::Plugin* p = In().Plugin();
  const auto* render = In().Ext<clap::PluginRender>(clap::kRenderExtension);
  ASSERT_NE(render, nullptr);
  EXPECT_FALSE(render->has_hard_realtime_requirement(p));
  for (const bool active : {false, true}) {
    if (active) {
      ASSERT_TRUE(In().Activate(48000, 1, 512));
    }
    EXPECT_TRUE(render->set(p, clap::render_mode::kOffline));
    EXPECT_TRUE(render->set(p, clap::render_mode::kRealtime));
    for (const std::int32_t unknown : {2, -1, 0x7fffffff}) EXPECT_FALSE(render->set(p, unknown)) << unknown;
  }
}

// One port per bus: its name, channel count and type; the main flag on a main
// bus that comes first; ids unique over both directions; the main input and a
// main output of as many channels paired for in-place processing.
TEST_P(ClapPluginModule, OnePortPerBusOfTheDescription) {
  const auto* ports = In().Ext<clap::PluginAudioPorts>(clap::kAudioPortsExtension);
  const clap::Plugin* p = In().Plugin();
  std::set<clap::Id> ids;
  clap::AudioPortInfo main[2] = {};  // input, output
  for (bool is_input : {true, false}) {
    const plug::Table<plug::BusDescription>& buses =
        is_input ? Description().inputs : Description().outputs;
    ASSERT_EQ(ports->count(p, is_input), static_cast<std::uint32_t>(buses.size()));
    clap::AudioPortInfo info{};
    EXPECT_FALSE(ports->get(p, static_cast<std::uint32_t>(buses.size()), is_input, &info));
    EXPECT_FALSE(ports->get(p, 0, is_input, nullptr));
    for (int b = 0; b < buses.size(); ++b) {
      SCOPED_TRACE(testing::Message() << (is_input ? "input " : "output ") << b);
      ASSERT_TRUE(ports->get(p, static_cast<std::uint32_t>(b), is_input, &info));
      EXPECT_NE(info.id, clap::kInvalidId);
      EXPECT_TRUE(ids.insert(info.id).second);
      EXPECT_STREQ(info.name, buses[b].name);
      EXPECT_EQ(info.channel_count, static_cast<std::uint32_t>(buses[b].channels.size()));
      EXPECT_STREQ(info.port_type, buses[b].channels.size() == 1 ? "mono" : "stereo");
      const bool main_port = b == 0 && buses[b].role == plug::BusRole::kMain;
      EXPECT_EQ(info.flags, clap::port_flag::kSupports64Bits | (main_port ? clap::port_flag::kIsMain : 0u));
      if (b == 0) main[is_input ? 0 : 1] = info;
      if (b > 0) {
        EXPECT_EQ(info.in_place_pair, clap::kInvalidId);
      }
    }
  }
  const bool pairs = main[0].channel_count == main[1].channel_count;
  EXPECT_EQ(main[0].in_place_pair, pairs ? main[1].id : clap::kInvalidId);
  EXPECT_EQ(main[1].in_place_pair, pairs ? main[0].id : clap::kInvalidId);
}

CLAP_FOR_EVERY_PLUGIN(ClapPluginModule);

// The layout Qtractor and every other host have stored for the original: one mono
// main input (id 0) and one two-channel main output (id 1), not in place.
TEST(ClapModule, TheOriginalKeepsOneMonoMainInputAndOneTwoChannelMainOutput) {
  testhost::ClapInstance instance(Module());
  const auto* ports = instance.Ext<clap::PluginAudioPorts>(clap::kAudioPortsExtension);
  for (bool is_input : {true, false}) {
    ASSERT_EQ(ports->count(instance.Plugin(), is_input), 1u);
    clap::AudioPortInfo info{};
    ASSERT_TRUE(ports->get(instance.Plugin(), 0, is_input, &info));
    EXPECT_EQ(info.id, is_input ? 0u : 1u);
    EXPECT_STREQ(info.name, is_input ? "Input" : "Transient, Sustain");
    EXPECT_EQ(info.flags, clap::port_flag::kIsMain | clap::port_flag::kSupports64Bits);
    EXPECT_EQ(info.channel_count, is_input ? 1u : 2u);
    EXPECT_STREQ(info.port_type, is_input ? "mono" : "stereo");
    EXPECT_EQ(info.in_place_pair, clap::kInvalidId);
  }
}

TEST(ClapModule, RefusesActivationWithUnusableSettings) {
  testhost::ClapInstance instance(Module());
  const clap::Plugin* p = instance.Plugin();
  for (auto [rate, min, max] : {std::tuple<double, std::uint32_t, std::uint32_t>{0.0, 1, 512},
                                {-48000.0, 1, 512},
                                {std::nan(""), 1, 512},
                                {48000.0, 1, 0},
                                {48000.0, 600, 512}}) {
    EXPECT_FALSE(p->activate(p, rate, min, max)) << rate << " " << min << " " << max;
  }
  // Processing is refused until activation.
  clap::Process process{};
  EXPECT_EQ(p->process(p, &process), clap::status::kError);
  EXPECT_FALSE(p->start_processing(p));
}

}  // namespace
}  // namespace clap_test
