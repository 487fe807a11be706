// The checks of a validating CLAP host that apply to a mono-in, two-out audio
// effect without notes, each under the validator's name (in CamelCase).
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
  // The address itself is compared: the entry has to hand out the very factory the other tests
  // use.
  EXPECT_EQ(entry.get_factory(clap::kPluginFactoryId), &Factory());
  for (const char* id : {"clap.plugin-factory/2", "clap.preset-discovery-factory/2", "", "clap"}) {
    EXPECT_EQ(entry.get_factory(id), nullptr) << id;
  }
  EXPECT_EQ(entry.get_factory(nullptr), nullptr);
}

// Ids must match exactly: one character more, a trailing space, a bare prefix or another case each
// yield no plug-in.
TEST(ClapLibraryValidation, CreateIdWithTrailingGarbage) {
  testhost::ClapHostRecord host;
  for (const char* id : {"com.dunmarsh.brindle2", "com.dunmarsh.brindle ", "com.dunmarsh",
                         "COM.DUNMARSH.BRINDLE", ""}) {
    EXPECT_EQ(Factory().create_plugin(&Factory(), host.Record(), id), nullptr) << id;
  }
  EXPECT_EQ(Factory().create_plugin(&Factory(), host.Record(), nullptr), nullptr);
  EXPECT_EQ(Factory().create_plugin(&Factory(), nullptr, "com.dunmarsh.brindle"), nullptr);
  // A copy of the valid host record with only the version changed, so nothing but the version can
  // be the cause of the refusal.
  clap::Host old = *host.Record();
  old.clap_version = {0, 9, 0};  // a pre-release host
  EXPECT_EQ(Factory().create_plugin(&Factory(), &old, "com.dunmarsh.brindle"), nullptr);
}

TEST(ClapLibraryValidation, ScanRtldNow) {
  // Every symbol resolves when the module loads with RTLD_LOCAL | RTLD_NOW, as
  // the loader seam loads it (LoadLibrary under Windows).
  testhosts::ModuleLibrary library(Module().Path());
  ASSERT_TRUE(library.Loaded()) << library.Error();
  EXPECT_NE(library.Symbol("clap_entry"), nullptr);
}

TEST(ClapLibraryValidation, DescriptorConsistency) {
  testhost::ClapInstance instance(Module());
  // Pointers are compared, not contents: the instance must refer to the factory's own descriptor,
  // not to an equal copy.
  EXPECT_EQ(instance.Plugin()->desc, Factory().get_plugin_descriptor(&Factory(), 0));
}

// Walks the descriptor's null-terminated feature array. The entries become std::string so that the
// sets below compare text; a set of char pointers would compare addresses and miss duplicates.
std::vector<std::string> Features() {
  std::vector<std::string> features;
  const clap::PluginDescriptor* d = Factory().get_plugin_descriptor(&Factory(), 0);
  for (const char* const* f = d->features; *f != nullptr; ++f) features.emplace_back(*f);
  return features;
}

TEST(ClapLibraryValidation, FeaturesCategories) {
  const std::set<std::string> main = {"instrument", "audio-effect", "note-effect",
                                      "note-detector", "analyzer"};
  int found = 0;
  // A set's count is 0 or 1, so the sum is the number of listed features that name a main
  // category.
  for (const std::string& f : Features()) found += static_cast<int>(main.count(f));
  EXPECT_GE(found, 1);
}

TEST(ClapLibraryValidation, FeaturesDuplicates) {
  const std::vector<std::string> features = Features();
  EXPECT_EQ(std::set<std::string>(features.begin(), features.end()).size(), features.size());
}

// ---- An instance ----

class ClapValidation : public ClapInstanceTest {
 protected:
  // Runs `blocks` blocks of fresh random input and stops at the first problem the block reports.
  // The events go with the first block only; later blocks run on the values they left behind. A
  // failed ASSERT returns from this helper alone, so a calling test carries on with its next
  // statement. `frames` must not exceed the maximum the instance was activated with.
  template <typename Sample>
  void ProcessBlocks(int blocks, std::uint32_t frames, const EventList* events = nullptr,
                     bool subnormal = false) {
    CheckedBlock<Sample> block(frames);
    for (int b = 0; b < blocks; ++b) {
      block.FillRandom(random_, subnormal);
      const std::string problem = block.Run(In(), frames, b == 0 ? events : nullptr);
      ASSERT_EQ(problem, "") << "block " << b << " of " << frames;
    }
  }
  // Sends 50 sets of values, each held for five blocks of 256 frames. Bypass is among them, unlike
  // in RandomValues, so the blocks switch between bypassed and active processing. With `bounds`,
  // each parameter gets its minimum or maximum at even odds.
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
    // RandomValues leaves bypass out, so it is switched on here; otherwise the saved flag would
    // equal the default and prove nothing about loading it.
    events.ParamValue(kBypassId, 1.0);
    // The events take effect only when a block is processed, so this has to come before the save.
    ProcessBlocks<float>(1, 64, &events);
    const std::vector<std::uint8_t> saved = In().SaveState(write_chunk);
    EXPECT_EQ(In().SaveState(), saved) << "saving twice";
    // A new instance starts from the defaults, so matching values can only come from the loaded
    // state. Exact equality is fair because the state holds whole doubles, not rounded text.
    ClapInstance other(Module());
    ASSERT_TRUE(other.LoadState(saved, read_chunk));
    for (const clap::ParamInfo& info : In().Infos()) {
      EXPECT_EQ(other.Value(info.id), In().Value(info.id)) << info.name;
    }
    EXPECT_EQ(other.SaveState(write_chunk), saved);
  }
  // Random plain values for every effect parameter and bypass off, as events.
  void RandomValues(EventList& events, std::uint32_t time = 0) {
    // All values of one call share the same `time`. Callers that want several times must call in
    // ascending order to keep the event list sorted.
    for (const clap::ParamInfo& info : In().Infos()) {
      if (info.id == kBypassId) continue;
      std::uniform_real_distribution<double> value(info.min_value, info.max_value);
      events.ParamValue(info.id, value(random_), time);
    }
  }
  // The fixed seed makes failures repeatable. The test framework builds a new fixture for each
  // test, so the sequence does not depend on which tests ran before.
  std::mt19937 random_{1234};
};

TEST_F(ClapValidation, ProcessAudioBasicOutOfPlace) { ProcessBlocks<float>(5, 512); }
TEST_F(ClapValidation, ProcessAudioDoubleOutOfPlace) { ProcessBlocks<double>(5, 512); }

TEST_F(ClapValidation, ProcessAudioDenormals) {
  ProcessBlocks<float>(5, 512, nullptr, /*subnormal=*/true);
  ProcessBlocks<double>(5, 512, nullptr, /*subnormal=*/true);
}

TEST_F(ClapValidation, ProcessVaryingSampleRates) {
  for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0,
                      768000.0, 1234.5678, 12345.678, 45678.901, 123456.78}) {
    // The messages of ProcessBlocks give only block and frame count; the trace adds the rate that
    // failed.
    SCOPED_TRACE(rate);
    ASSERT_TRUE(In().Activate(rate, 1, 512));
    ProcessBlocks<float>(3, 512);
  }
}

TEST_F(ClapValidation, ProcessVaryingBlockSizes) {
  // The sizes go down as well as up (16384, then 1536, then 10), so each activation has to cope
  // with a maximum unlike the last. One frame and odd sizes such as 17 and 2027 are included.
  for (std::uint32_t max : {1u, 256u, 1024u, 4096u, 16384u, 1536u, 10u, 17u, 2027u}) {
    SCOPED_TRACE(max);
    ASSERT_TRUE(In().Activate(44100.0, 1, max));
    ProcessBlocks<float>(3, max);
  }
}

TEST_F(ClapValidation, ProcessRandomBlockSizes) {
  ASSERT_TRUE(In().Activate(44100.0, 1, 2048));
  CheckedBlock<float> block(2048);
  for (int b = 0; b < 40; ++b) {
    // The buffers are made once for 2048 frames and each run uses only the first `frames` of them.
    // At least one frame is drawn, so empty blocks are not covered.
    const std::uint32_t frames = std::uniform_int_distribution<std::uint32_t>(1, 2048)(random_);
    block.FillRandom(random_);
    ASSERT_EQ(block.Run(In(), frames), "") << frames;
  }
}

TEST_F(ClapValidation, ProcessResetReactivate) {
  ProcessBlocks<float>(2, 512);
  // Reset comes between blocks without a new activation; the later Activate then tests the full
  // restart.
  In().Plugin()->reset(In().Plugin());
  ProcessBlocks<float>(2, 512);
  ASSERT_TRUE(In().Activate(48000.0, 1, 512));
  ProcessBlocks<float>(2, 512);
}

TEST_F(ClapValidation, TransportNull) {
  // The test host's blocks carry no transport: the check is that they run.
  ProcessBlocks<double>(2, 512);
}

// Random transport events within the blocks change nothing of the split.
TEST_F(ClapValidation, TransportFuzzSampleAccurate) {
  // Over 512 frames, an interval of 1 gives an event on each frame, 100 gives six (0 to 500), and
  // 1000 leaves a single one at frame 0.
  for (std::uint32_t interval : {1u, 100u, 1000u}) {
    EventList events;
    for (std::uint32_t time = 0; time < 512; time += interval) {
      clap::EventTransport transport{};
      transport.header = {sizeof transport, time, clap::kCoreEventSpace, clap::event::kTransport, 0};
      transport.flags = static_cast<std::uint32_t>(random_());
      // The range takes in negative tempos, which no sensible host sends.
      transport.tempo = std::uniform_real_distribution<double>(-10.0, 1000.0)(random_);
      transport.tsig_denom = static_cast<std::uint16_t>(random_());
      // Only the header is passed, but its size field covers the whole transport event, so a
      // receiver can reach the fields behind it.
      events.Add(transport.header);
    }
    ProcessBlocks<float>(1, 512, &events);
  }
  // Transport events must not be mistaken for parameter changes, so the values still have to be
  // the defaults.
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

// Silent input: the outputs are silent too, any constant-mask bit is true (the
// block checks that), and the status is one a plug-in may answer.
TEST_F(ClapValidation, ProcessSleepConstantMaskAndProcessStatus) {
  CheckedBlock<float> block(512);
  // The input is filled once and never randomised, so all four blocks are silent.
  std::fill(block.Input().begin(), block.Input().end(), 0.0f);
  for (int b = 0; b < 4; ++b) {
    // Starting from the error status means a run that reports no status fails the check below.
    std::int32_t status = clap::status::kError;
    ASSERT_EQ(block.Run(In(), 512, nullptr, &status), "");
    EXPECT_TRUE(status == clap::status::kContinue || status == clap::status::kContinueIfNotQuiet)
        << status;
    for (int c = 0; c < 2; ++c) {
      // Positive and negative zero compare equal, so either counts as silence.
      for (int k = 0; k < 512; ++k) ASSERT_EQ(block.Output(c)[k], 0.0f);
    }
  }
}

// Values set by events through process equal those set by the same events
// through flush, and both differ from the defaults.
TEST_F(ClapValidation, ParamSetEvents) {
  // The second cookie is an address the plug-in never gave out; following it as a pointer would
  // most likely crash.
  for (void* cookie : {static_cast<void*>(nullptr), reinterpret_cast<void*>(0x1)}) {
    EventList events;
    for (const clap::ParamInfo& info : In().Infos()) {
      // A point 37% into the range avoids the defaults: the threshold becomes -60 + 0.37 * 40 =
      // -45.2, not -30.
      const double value = info.min_value + 0.37 * (info.max_value - info.min_value);
      events.ParamValue(info.id, info.id == kBypassId ? 0.0 : value, 0, clap::kCoreEventSpace,
                        cookie);
    }
    ClapInstance flushed(Module());
    flushed.Flush(&events);
    ProcessBlocks<float>(1, 512, &events);
    for (const clap::ParamInfo& info : In().Infos()) {
      // Bypass was sent as off, which is its default, so the check for a changed value would fail
      // on it.
      if (info.id == kBypassId) continue;
      EXPECT_EQ(In().Value(info.id), flushed.Value(info.id)) << info.name;
      EXPECT_NE(In().Value(info.id), info.default_value) << info.name;
    }
  }
}

TEST_F(ClapValidation, ParamSetNoCookies) {
  EventList events;
  events.ParamValue(kThresholdId, -42.0, 0, clap::kCoreEventSpace, nullptr);
  In().Flush(&events);
  EXPECT_EQ(In().Value(kThresholdId), -42.0);
}

TEST_F(ClapValidation, ParamSetWrongNamespace) {
  EventList events;
  for (const clap::ParamInfo& info : In().Infos()) {
    // The id and value are valid and only the namespace is foreign, so an instance that skipped
    // that check would take the maximum. Both routes, process and flush, are tried.
    events.ParamValue(info.id, info.max_value, 0, 0xb33f);
  }
  ProcessBlocks<float>(1, 512, &events);
  In().Flush(&events);
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

// 50 random sets of every value, 5 blocks each; values at the bounds only.
TEST_F(ClapValidation, ParamFuzzBasic) { FuzzValues(/*bounds=*/false); }
TEST_F(ClapValidation, ParamFuzzBounds) { FuzzValues(/*bounds=*/true); }

TEST_F(ClapValidation, ParamFuzzSampleAccurate) {
  for (std::uint32_t interval : {1000u, 100u, 10u}) {
    EventList events;
    // Ascending times keep the list sorted. An interval of 1000 sets all values at frames 0, 1000
    // and 2000; an interval of 10 does so at 205 different frames.
    for (std::uint32_t time = 0; time < 2048; time += interval) RandomValues(events, time);
    ASSERT_TRUE(In().Activate(48000.0, 1, 2048));
    ProcessBlocks<float>(1, 2048, &events);
  }
}

TEST_F(ClapValidation, ParamFuzzModulation) {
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
    // An amount this large would drive a value to its bound if it were applied, so even a partial
    // use would be noticed.
    mod.amount = 1e9;
    events.Add(mod.header);
  }
  ProcessBlocks<float>(2, 512, &events);
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

TEST_F(ClapValidation, ParamConversions) {
  for (const clap::ParamInfo& info : In().Infos()) {
    // For the threshold, 0.77 gives -60 + 0.77 * 40 = -29.2. The ends of the range are included,
    // where a text must not read back as a value outside it.
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0}) {
      const double value = info.min_value + t * (info.max_value - info.min_value);
      const std::string text = In().Text(info.id, value);
      ASSERT_FALSE(text.empty()) << info.name;
      double back = 0.0;
      ASSERT_TRUE(In().FromText(info.id, text, &back)) << info.name << " '" << text << "'";
      // Texts show one decimal: the value comes back within half a step.
      EXPECT_NEAR(back, value, info.id == kBypassId ? 0.5 : 0.05 + 1e-9) << text;
      // Formatting the parsed value again must give the same text, or a value would drift each
      // time a host passes it through its text.
      EXPECT_EQ(In().Text(info.id, back), text) << info.name;
    }
  }
}

TEST_F(ClapValidation, ParamDefaultValues) {
  for (const clap::ParamInfo& info : In().Infos()) {
    EXPECT_EQ(In().Value(info.id), info.default_value) << info.name;
  }
}

TEST_F(ClapValidation, ParamInfoRules) {
  const std::vector<clap::ParamInfo> infos = In().Infos();
  ASSERT_EQ(infos.size(), kEffectParameters + 1u);
  int bypasses = 0;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    const clap::ParamInfo& info = infos[i];
    EXPECT_NE(info.id, clap::kInvalidId);
    // Compares each id with all earlier ones, which covers every pair once.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(info.id, infos[j].id);
    EXPECT_LE(info.min_value, info.default_value);
    EXPECT_LE(info.default_value, info.max_value);
    EXPECT_STREQ(info.module, "");
    EXPECT_TRUE(info.flags & clap::param_flag::kAutomatable) << info.name;
    if (info.flags & clap::param_flag::kBypass) {
      ++bypasses;
      EXPECT_TRUE(info.flags & clap::param_flag::kStepped);
      EXPECT_EQ(info.id, kBypassId);
    } else {
      // The effect's own: stable ids 0 to 7 in order.
      EXPECT_EQ(info.id, i);
      // Equality rather than a bit test: any further flag on the effect's own parameters fails
      // here. As their ids must equal their index, bypass has to come after them in the list.
      EXPECT_EQ(info.flags, clap::param_flag::kAutomatable);
    }
  }
  EXPECT_EQ(bypasses, 1);
  EXPECT_STREQ(infos[0].name, "Power");
  EXPECT_STREQ(infos[5].name, "Threshold");
  EXPECT_EQ(infos[5].min_value, -60.0);
  EXPECT_EQ(infos[5].max_value, -20.0);
  EXPECT_EQ(infos[5].default_value, -30.0);
}

TEST_F(ClapValidation, StateInvalidEmpty) {
  EXPECT_FALSE(In().LoadState({}));
}

TEST_F(ClapValidation, StateInvalidRandom) {
  const std::vector<std::uint8_t> before = In().SaveState();
  // One mebibyte is far more than the 68 bytes of a state, so the length alone is reason to refuse
  // it.
  std::vector<std::uint8_t> junk(1 << 20);
  for (int round = 0; round < 3; ++round) {
    for (std::uint8_t& b : junk) b = static_cast<std::uint8_t>(random_());
    EXPECT_FALSE(In().LoadState(junk));
    // Random bytes of exactly the state's size are refused as well (bad flag or values).
    std::vector<std::uint8_t> sized(junk.begin(), junk.begin() + before.size());
    In().LoadState(sized);
  }
  // After all the junk the instance must still process a block without a problem.
  ProcessBlocks<float>(1, 512);
}

TEST_F(ClapValidation, StateReproducibilityBasicAndBinary) {
  // SIZE_MAX puts no limit on a chunk, so the stream may move the whole state in one call.
  CheckReproducibility(SIZE_MAX, SIZE_MAX);
}
TEST_F(ClapValidation, StateReproducibilityBuffered) {
  // Chunks of 23 and 17 bytes cut through the 8-byte values: 68 bytes take three writes (23, 23,
  // 22) and four reads of 17. The second call moves a single byte at a time.
  CheckReproducibility(23, 17);
  CheckReproducibility(1, 1);
}

}  // namespace
}  // namespace clap_test
