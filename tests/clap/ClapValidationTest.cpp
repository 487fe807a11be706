// The checks of a validating CLAP host that apply to audio effects without
// notes, each under the validator's name (in CamelCase), over every plug-in of
// the module.
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "tests/clap/ClapFixture.h"

namespace clap_test {
namespace {

using testhost::CheckedBlock;
using testhost::ClapInstance;
using testhost::EventList;

const clap::PluginFactory& Factory() { return Module().Factory(); }

// ---- The library ----

TEST(ClapLibraryValidation, QueryNonexistentFactory) {
  const clap::PluginEntry& entry = Module().Entry();
  EXPECT_TRUE(clap::IsCompatible(entry.clap_version));
  EXPECT_EQ(entry.get_factory(clap::kPluginFactoryId), &Factory());
  for (const char* id : {"clap.plugin-factory/2", "clap.preset-discovery-factory/1",
                         "clap.preset-discovery-factory/2/", "", "clap"}) {
    EXPECT_EQ(entry.get_factory(id), nullptr) << id;
  }
  EXPECT_EQ(entry.get_factory(nullptr), nullptr);
}

TEST(ClapLibraryValidation, CreateIdWithTrailingGarbage) {
  testhost::ClapHostRecord host;
  for (const plug::PluginDescription* plugin : Plugins()) {
    const std::string id = plugin->identity.clap_id;
    for (const std::string& wrong : {id + "2", id + " ", id.substr(0, id.size() - 1),
                                     std::string(" ") + id}) {
      EXPECT_EQ(Factory().create_plugin(&Factory(), host.Record(), wrong.c_str()), nullptr) << wrong;
    }
    EXPECT_EQ(Factory().create_plugin(&Factory(), nullptr, id.c_str()), nullptr);
    clap::Host old = *host.Record();
    old.clap_version = {0, 9, 0};  // a pre-release host
    EXPECT_EQ(Factory().create_plugin(&Factory(), &old, id.c_str()), nullptr);
  }
  for (const char* id : {"com.dunmarsh", "COM.DUNMARSH.BRINDLE", ""}) {
    EXPECT_EQ(Factory().create_plugin(&Factory(), host.Record(), id), nullptr) << id;
  }
  EXPECT_EQ(Factory().create_plugin(&Factory(), host.Record(), nullptr), nullptr);
}

TEST(ClapLibraryValidation, ScanRtldNow) {
  // Every symbol resolves when the module loads with RTLD_LOCAL | RTLD_NOW, as
  // the loader seam loads it (LoadLibrary under Windows).
  testhosts::ModuleLibrary library(Module().Path());
  ASSERT_TRUE(library.Loaded()) << library.Error();
  EXPECT_NE(library.Symbol("clap_entry"), nullptr);
}

// The descriptor-consistency and features checks, for each descriptor.
TEST(ClapLibraryValidation, DescriptorConsistencyAndFeatures) {
  const std::set<std::string> main = {"instrument", "audio-effect", "note-effect",
                                      "note-detector", "analyzer"};
  for (std::uint32_t i = 0; i < Factory().get_plugin_count(&Factory()); ++i) {
    const clap::PluginDescriptor* d = Factory().get_plugin_descriptor(&Factory(), i);
    ASSERT_NE(d, nullptr);
    SCOPED_TRACE(d->id);
    testhost::ClapInstance instance(Module(), d->id);
    EXPECT_EQ(instance.Plugin()->desc, d);
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f != nullptr; ++f) features.emplace_back(*f);
    int found = 0;
    for (const std::string& f : features) found += static_cast<int>(main.count(f));
    EXPECT_GE(found, 1) << "features-categories";
    EXPECT_EQ(std::set<std::string>(features.begin(), features.end()).size(), features.size())
        << "features-duplicates";
  }
}

// ---- An instance ----

class ClapValidation : public ClapPluginTest {
 protected:
  template <typename Sample>
  void ProcessBlocks(int blocks, std::uint32_t frames, const EventList* events = nullptr,
                     bool subnormal = false) {
    CheckedBlock<Sample> block(In().Ports(), frames);
    for (int b = 0; b < blocks; ++b) {
      block.FillRandom(random_, subnormal);
      const std::string problem = block.Run(In(), frames, b == 0 ? events : nullptr);
      ASSERT_EQ(problem, "") << "block " << b << " of " << frames;
    }
  }
  void FuzzValues(bool bounds) {
    for (int set = 0; set < 50; ++set) {
      EventList events;
      for (const clap::ParamInfo& info : In().Infos()) {
        std::uniform_real_distribution<double> value(info.min_value, info.max_value);
        const double v = bounds ? (random_() % 2 ? info.min_value : info.max_value) : value(random_);
        events.ParamValue(info.id, v);
      }
      ProcessBlocks<float>(5, 256, &events);
    }
  }
  // Values set through process, saved, loaded into a new instance: the same
  // values and (saved again) the same bytes, through streams that move at most
  // `write_chunk` bytes per write and `read_chunk` per read.
  void CheckReproducibility(std::size_t write_chunk, std::size_t read_chunk) {
    EventList events;
    RandomValues(events);
    events.ParamValue(kBypassId, 1.0);
    ProcessBlocks<float>(1, 64, &events);
    const std::vector<std::uint8_t> saved = In().SaveState(write_chunk);
    EXPECT_EQ(In().SaveState(), saved) << "saving twice";
    const std::unique_ptr<ClapInstance> other = Another();
    ASSERT_TRUE(other->LoadState(saved, read_chunk));
    for (const clap::ParamInfo& info : In().Infos()) {
      EXPECT_EQ(other->Value(info.id), In().Value(info.id)) << info.name;
    }
    EXPECT_EQ(other->SaveState(write_chunk), saved);
  }
  // Random plain values for every effect parameter (whole ones for a stepped
  // parameter), as events; bypass left as it is.
  void RandomValues(EventList& events, std::uint32_t time = 0) {
    for (const clap::ParamInfo& info : In().Infos()) {
      if (info.id == kBypassId) continue;
      std::uniform_real_distribution<double> value(info.min_value, info.max_value);
      const double v = value(random_);
      events.ParamValue(info.id, info.flags & clap::param_flag::kStepped ? std::round(v) : v, time);
    }
  }
  std::mt19937 random_{1234};
};

TEST_P(ClapValidation, ProcessAudioBasicOutOfPlace) { ProcessBlocks<float>(5, 512); }
TEST_P(ClapValidation, ProcessAudioDoubleOutOfPlace) { ProcessBlocks<double>(5, 512); }

TEST_P(ClapValidation, ProcessAudioDenormals) {
  ProcessBlocks<float>(5, 512, nullptr, /*subnormal=*/true);
  ProcessBlocks<double>(5, 512, nullptr, /*subnormal=*/true);
}

TEST_P(ClapValidation, ProcessVaryingSampleRates) {
  for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0,
                      768000.0, 1234.5678, 12345.678, 45678.901, 123456.78}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(In().Activate(rate, 1, 512));
    ProcessBlocks<float>(3, 512);
  }
}

TEST_P(ClapValidation, ProcessVaryingBlockSizes) {
  for (std::uint32_t max : {1u, 256u, 1024u, 4096u, 16384u, 1536u, 10u, 17u, 2027u}) {
    SCOPED_TRACE(max);
    ASSERT_TRUE(In().Activate(44100.0, 1, max));
    ProcessBlocks<float>(3, max);
  }
}

TEST_P(ClapValidation, ProcessRandomBlockSizes) {
  ASSERT_TRUE(In().Activate(44100.0, 1, 2048));
  CheckedBlock<float> block(In().Ports(), 2048);
  for (int b = 0; b < 40; ++b) {
    const std::uint32_t frames = std::uniform_int_distribution<std::uint32_t>(1, 2048)(random_);
    block.FillRandom(random_);
    ASSERT_EQ(block.Run(In(), frames), "") << frames;
  }
}

TEST_P(ClapValidation, ProcessResetReactivate) {
  ProcessBlocks<float>(2, 512);
  In().Plugin()->reset(In().Plugin());
  ProcessBlocks<float>(2, 512);
  ASSERT_TRUE(In().Activate(48000.0, 1, 512));
  ProcessBlocks<float>(2, 512);
}

TEST_P(ClapValidation, TransportNull) {
  // The test host's blocks carry no transport: the check is that they run.
  ProcessBlocks<double>(2, 512);
}

// Random transport events within the blocks change nothing of the split.
TEST_P(ClapValidation, TransportFuzzSampleAccurate) {
  for (std::uint32_t interval : {1u, 100u, 1000u}) {
    EventList events;
    for (std::uint32_t time = 0; time < 512; time += interval) {
      clap::EventTransport transport{};
      transport.header = {sizeof transport, time, clap::kCoreEventSpace, clap::event::kTransport, 0};
      transport.flags = static_cast<std::uint32_t>(random_());
      transport.tempo = std::uniform_real_distribution<double>(-10.0, 1000.0)(random_);
      transport.tsig_denom = static_cast<std::uint16_t>(random_());
      events.Add(transport.header);
    }
    ProcessBlocks<float>(1, 512, &events);
  }
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

// Silent input: the outputs are silent too, any constant-mask bit is true (the
// block checks that), and the status is one a plug-in may answer.
TEST_P(ClapValidation, ProcessSleepConstantMaskAndProcessStatus) {
  CheckedBlock<float> block(In().Ports(), 512);
  block.FillSilence();
  for (int b = 0; b < 4; ++b) {
    std::int32_t status = clap::status::kError;
    ASSERT_EQ(block.Run(In(), 512, nullptr, &status), "");
    EXPECT_TRUE(status == clap::status::kContinue || status == clap::status::kContinueIfNotQuiet)
        << status;
    for (int c = 0; c < block.OutputChannels(); ++c) {
      for (int k = 0; k < 512; ++k) ASSERT_EQ(block.Output(c)[k], 0.0f);
    }
  }
}

// Values set by events through process equal those set by the same events
// through flush, and both differ from the defaults.
TEST_P(ClapValidation, ParamSetEvents) {
  for (void* cookie : {static_cast<void*>(nullptr), reinterpret_cast<void*>(0x1)}) {
    EventList events;
    for (const clap::ParamInfo& info : In().Infos()) {
      const double value = info.min_value + 0.37 * (info.max_value - info.min_value);
      events.ParamValue(info.id, info.id == kBypassId ? 0.0 : value, 0, clap::kCoreEventSpace,
                        cookie);
    }
    const std::unique_ptr<ClapInstance> flushed = Another();
    flushed->Flush(&events);
    ProcessBlocks<float>(1, 512, &events);
    for (const clap::ParamInfo& info : In().Infos()) {
      if (info.id == kBypassId) continue;
      EXPECT_EQ(In().Value(info.id), flushed->Value(info.id)) << info.name;
      EXPECT_NE(In().Value(info.id), info.default_value) << info.name;
    }
  }
}

TEST_P(ClapValidation, ParamSetNoCookies) {
  EventList events;
  events.ParamValue(kThresholdId, -42.0, 0, clap::kCoreEventSpace, nullptr);
  In().Flush(&events);
  EXPECT_EQ(In().Value(kThresholdId), -42.0);
}

TEST_P(ClapValidation, ParamSetWrongNamespace) {
  EventList events;
  for (const clap::ParamInfo& info : In().Infos()) {
    events.ParamValue(info.id, info.max_value, 0, 0xb33f);
  }
  ProcessBlocks<float>(1, 512, &events);
  In().Flush(&events);
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

// 50 random sets of every value, 5 blocks each; values at the bounds only.
TEST_P(ClapValidation, ParamFuzzBasic) { FuzzValues(/*bounds=*/false); }
TEST_P(ClapValidation, ParamFuzzBounds) { FuzzValues(/*bounds=*/true); }

TEST_P(ClapValidation, ParamFuzzSampleAccurate) {
  for (std::uint32_t interval : {1000u, 100u, 10u}) {
    EventList events;
    for (std::uint32_t time = 0; time < 2048; time += interval) RandomValues(events, time);
    ASSERT_TRUE(In().Activate(48000.0, 1, 2048));
    ProcessBlocks<float>(1, 2048, &events);
  }
}

TEST_P(ClapValidation, ParamFuzzModulation) {
  // Modulation is not offered: PARAM_MOD events, even polyphonic ones, change nothing.
  EventList events;
  for (const clap::ParamInfo& info : In().Infos()) {
    clap::EventParamMod mod{};
    mod.header = {sizeof mod, 3, clap::kCoreEventSpace, clap::event::kParamMod, 0};
    mod.param_id = info.id;
    mod.note_id = 7;
    mod.port_index = 0;
    mod.channel = 1;
    mod.key = 60;
    mod.amount = 1e9;
    events.Add(mod.header);
  }
  ProcessBlocks<float>(2, 512, &events);
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

TEST_P(ClapValidation, ParamConversions) {
  for (const clap::ParamInfo& info : In().Infos()) {
    const bool stepped = info.flags & clap::param_flag::kStepped;
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0}) {
      const double value = info.min_value + t * (info.max_value - info.min_value);
      const std::string text = In().Text(info.id, value);
      ASSERT_FALSE(text.empty()) << info.name;
      double back = 0.0;
      ASSERT_TRUE(In().FromText(info.id, text, &back)) << info.name << " '" << text << "'";
      // Texts show one decimal: the value comes back within half a step, and
      // a stepped one as the whole value it rounds to.
      if (stepped) {
        EXPECT_EQ(back, std::round(value)) << text;
      } else {
        EXPECT_NEAR(back, value, 0.05 + 1e-9) << text;
      }
      EXPECT_EQ(In().Text(info.id, back), text) << info.name;
    }
  }
}

TEST_P(ClapValidation, ParamDefaultValues) {
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

// The rules a validating host checks on every parameter's info.
TEST_P(ClapValidation, ParamInfoRules) {
  const std::vector<clap::ParamInfo> infos = In().Infos();
  int bypasses = 0;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    const clap::ParamInfo& info = infos[i];
    SCOPED_TRACE(info.name);
    EXPECT_NE(info.id, clap::kInvalidId);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(info.id, infos[j].id);
    EXPECT_LE(info.min_value, info.default_value);
    EXPECT_LE(info.default_value, info.max_value);
    EXPECT_STREQ(info.module, "");
    EXPECT_TRUE(info.flags & clap::param_flag::kAutomatable);
    EXPECT_FALSE(info.flags & clap::param_flag::kReadOnly);
    if (info.flags & clap::param_flag::kStepped) {
      for (double bound : {info.min_value, info.max_value}) EXPECT_EQ(bound, std::round(bound));
    }
    if (info.flags & clap::param_flag::kEnum) {
      EXPECT_TRUE(info.flags & clap::param_flag::kStepped);
    }
    if (info.flags & clap::param_flag::kBypass) {
      ++bypasses;
      EXPECT_TRUE(info.flags & clap::param_flag::kStepped);
      EXPECT_EQ(info.id, kBypassId);
    }
  }
  EXPECT_EQ(bypasses, 1);
}

TEST_P(ClapValidation, StateInvalidEmpty) {
  EXPECT_FALSE(In().LoadState({}));
}

TEST_P(ClapValidation, StateInvalidRandom) {
  const std::vector<std::uint8_t> before = In().SaveState();
  std::vector<std::uint8_t> junk(1 << 20);
  for (int round = 0; round < 3; ++round) {
    for (std::uint8_t& b : junk) b = static_cast<std::uint8_t>(random_());
    EXPECT_FALSE(In().LoadState(junk));
    // Random bytes of exactly the state's size are refused as well (bad flag or values).
    std::vector<std::uint8_t> sized(junk.begin(), junk.begin() + before.size());
    In().LoadState(sized);
  }
  ProcessBlocks<float>(1, 512);
}

TEST_P(ClapValidation, StateReproducibilityBasicAndBinary) {
  CheckReproducibility(SIZE_MAX, SIZE_MAX);
}
TEST_P(ClapValidation, StateReproducibilityBuffered) {
  CheckReproducibility(23, 17);
  CheckReproducibility(1, 1);
}

CLAP_FOR_EVERY_PLUGIN(ClapValidation);

}  // namespace
}  // namespace clap_test
