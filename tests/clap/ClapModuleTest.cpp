// The module as a host scans it: its one export, the entry's counting, the
// descriptor, and the ports and extensions of an instance (the validating host's
// library checks are in ClapValidationTest.cpp).
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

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

TEST(ClapModule, OneDescriptorWithTheEffectsIdentity) {
  ASSERT_EQ(Factory().get_plugin_count(&Factory()), 1u);
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 1), nullptr);
  const clap::PluginDescriptor* d = Factory().get_plugin_descriptor(&Factory(), 0);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(clap::IsCompatible(d->clap_version));
  EXPECT_STREQ(d->id, "com.dunmarsh.brindle");
  EXPECT_STREQ(d->name, "Brindle");
  EXPECT_STREQ(d->vendor, "Dunmarsh");
  EXPECT_STREQ(d->version, "1.0.0");
  for (const char* text : {d->url, d->manual_url, d->support_url, d->description}) {
    EXPECT_NE(text, nullptr);
  }
  std::vector<std::string> features;
  for (const char* const* f = d->features; *f != nullptr; ++f) features.emplace_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "transient-shaper", "mono"}));
}

TEST(ClapModule, ExtensionsAnsweredAndUnknownOnesNull) {
  testhost::ClapInstance instance(Module());
  for (const char* id : {clap::kParamsExtension, clap::kAudioPortsExtension, clap::kStateExtension,
                         clap::kLatencyExtension, clap::kGuiExtension}) {
    EXPECT_NE(instance.Plugin()->get_extension(instance.Plugin(), id), nullptr) << id;
  }
  // The host's timer and descriptor watch drive the X11 window; a Win32 window
  // runs on the host's message loop and a timer of its own.
  for (const char* id : {clap::kTimerSupportExtension, clap::kPosixFdSupportExtension}) {
#if defined(_WIN32)
    EXPECT_EQ(instance.Plugin()->get_extension(instance.Plugin(), id), nullptr) << id;
#else
    EXPECT_NE(instance.Plugin()->get_extension(instance.Plugin(), id), nullptr) << id;
#endif
  }
  for (const char* id : {"clap.note-ports", "clap.tail", "clap.params/2", "", "clap.state-context/2"}) {
    EXPECT_EQ(instance.Plugin()->get_extension(instance.Plugin(), id), nullptr) << id;
  }
  EXPECT_EQ(instance.Plugin()->get_extension(instance.Plugin(), nullptr), nullptr);
  const auto* latency = instance.Ext<clap::PluginLatency>(clap::kLatencyExtension);
  EXPECT_EQ(latency->get(instance.Plugin()), 0u);
}

TEST(ClapModule, OneMonoMainInputAndOneTwoChannelMainOutput) {
  testhost::ClapInstance instance(Module());
  const auto* ports = instance.Ext<clap::PluginAudioPorts>(clap::kAudioPortsExtension);
  for (bool is_input : {true, false}) {
    ASSERT_EQ(ports->count(instance.Plugin(), is_input), 1u);
    clap::AudioPortInfo info{};
    ASSERT_TRUE(ports->get(instance.Plugin(), 0, is_input, &info));
    EXPECT_FALSE(ports->get(instance.Plugin(), 1, is_input, &info));
    ASSERT_TRUE(ports->get(instance.Plugin(), 0, is_input, &info));
    EXPECT_NE(info.id, clap::kInvalidId);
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
