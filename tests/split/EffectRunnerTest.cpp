/*
 * Checks the path from command line options to rendered stems, using the real plug-ins. A role
 * selects a plug-in, an EffectSetup holds the plug-ins and values for linked pairs and lone
 * channels, and an EffectRunner applies those values to an instance and processes audio. The
 * runner's output is compared with the same effect driven directly through a headless host. The
 * fixture at the end renders between files and checks the frame count, a cancel and a failed
 * write.
 */
#include "tools/brindle-split/EffectRunner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "tests/split/TempFolder.h"
#include "tests/split/TestCatalogue.h"
#include "tests/split/TestSignals.h"
#include "tools/brindle-split/EffectCatalogue.h"
#include "tools/brindle-split/EffectSetup.h"
#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/RolePlugins.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/SplitOptions.h"
#include "tools/brindle-split/SplitRenderer.h"

namespace split {
namespace {

// Turns a missing plug-in into an exception, so that the tests can dereference the result without
// a null check of their own.
const plug::PluginDescription& Plugin(EffectRole role) {
  const plug::PluginDescription* plugin = PluginFor(role);
  if (plugin == nullptr) throw SplitError("no plug-in for " + RoleOptions(role));
  return *plugin;
}

TEST(PluginFor, FindsEachRoleByItsChannels) {
  const struct {
    EffectRole role;
    const char* name;
    int parts;
  } cases[] = {{EffectRole::kSplitter, "Brindle", 2},
               {EffectRole::kLinkedSplitter, "Brindle Stereo", 2},
               {EffectRole::kShaper, "Brindle Shaper", 1},
               {EffectRole::kLinkedShaper, "Brindle Shaper Stereo", 1}};
  for (const auto& c : cases) {
    ASSERT_NE(PluginFor(c.role), nullptr) << c.name;
    EXPECT_STREQ(PluginFor(c.role)->effect_name, c.name);
    EXPECT_EQ(PartsOf(*PluginFor(c.role)), c.parts) << c.name;
  }
}

// The option tests work on the test catalogue instead of the modules. This comparison ties the two
// together: a parameter changed in a plug-in but not in the test table fails here.
TEST(EffectCatalogue, MatchesTheTableTheCommandLineTestsUse) {
  const EffectCatalogue actual = ModuleCatalogue();
  const EffectCatalogue expected = testing::BrindleLikeCatalogue();
  for (EffectRole role : kEffectRoles) {
    const PluginCatalogue& a_plugin = actual.For(role);
    const PluginCatalogue& e_plugin = expected.For(role);
    SCOPED_TRACE(e_plugin.name);
    EXPECT_EQ(a_plugin.name, e_plugin.name);
    EXPECT_EQ(a_plugin.presets, e_plugin.presets);
    // Fatal on purpose, as the loop below indexes both lists by the expected size.
    ASSERT_EQ(a_plugin.parameters.size(), e_plugin.parameters.size());
    for (size_t i = 0; i < e_plugin.parameters.size(); ++i) {
      const ParameterInfo& a = a_plugin.parameters[i];
      const ParameterInfo& e = e_plugin.parameters[i];
      EXPECT_EQ(a.index, e.index);
      EXPECT_EQ(a.id, e.id);
      EXPECT_EQ(a.name, e.name);
      EXPECT_EQ(a.option, e.option);
      EXPECT_EQ(a.unit, e.unit);
      EXPECT_EQ(a.minimum, e.minimum);
      EXPECT_EQ(a.maximum, e.maximum);
      EXPECT_EQ(a.default_value, e.default_value);
      EXPECT_EQ(a.precision, e.precision);
      EXPECT_EQ(a.choices, e.choices);
    }
  }
}

TEST(ApplyPlainValue, StoresExactlyTheValueGiven) {
  const std::unique_ptr<plug::IPlugBase> plug = plug::CreateEffect(Plugin(EffectRole::kSplitter));
  // Values such as 33.333333333333336 use the full precision of a double. A detour through a
  // scaled or rounded form could change the last bits, and the exact comparison below would show
  // it.
  for (const auto& [index, value] : std::vector<std::pair<int, double>>{
           {0, 0.0}, {0, 33.333333333333336}, {1, 1.0}, {2, 0.1}, {5, -59.99}, {7, -3.3}}) {
    ApplyPlainValue(*plug, index, value);
    EXPECT_EQ(plug->ParameterAt(index)->CurrentValue(), value) << index;
  }
}

// What a host would get from the same effect driven block by block itself.
std::vector<double> ReferenceTransient(const std::vector<double>& input, int block) {
  // Block must be positive, because the loop below advances by it.
  plug::HeadlessHost host(plug::CreateEffect(Plugin(EffectRole::kSplitter)));
  host.SetSampleRate(44100.0);
  host.SetBlockSize(block);
  // Waiting before the first block keeps the reference independent of how far background work has
  // got.
  host.Plug().WaitForBackgroundWork();
  std::vector<double> transient(input.size()), sustain(input.size());
  for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block)) {
    // The last block takes what is left: 22050 samples in blocks of 512 are 43 full blocks and one
    // of 34.
    const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - start));
    host.Process(input.data() + start, transient.data() + start, sustain.data() + start, count);
  }
  return transient;
}

TEST(EffectRunner, RendersWhatAHostWouldHear) {
  std::vector<double> input = testing::ClicksOverTone(1, 44100, 0.5);
  EffectRunner runner(Plugin(EffectRole::kSplitter), EffectSettings{}, 44100.0, 512);
  ASSERT_EQ(runner.Inputs(), 1);
  ASSERT_EQ(runner.Outputs(), 2);
  std::vector<double> transient(input.size()), sustain(input.size());
  double* inputs[] = {input.data()};
  double* outputs[] = {transient.data(), sustain.data()};
  runner.Process(inputs, outputs, static_cast<int64_t>(input.size()));
  // Compared bit for bit, which is why the reference uses the runner's sample rate and block size.
  EXPECT_EQ(transient, ReferenceTransient(input, 512));
  for (size_t i = 0; i < input.size(); ++i) {
    // The two outputs must add up to the input, with room only for double rounding. The assertion
    // is fatal so that a bad render reports one sample instead of thousands.
    ASSERT_NEAR(transient[i] + sustain[i], input[i], 1e-15) << i;
  }
}

TEST(EffectRunner, AppliesThePresetBeforeTheSettings) {
  EffectSettings settings;
  settings.preset = 1;
  // Parameter 6 is set twice and the later value, 4.5, must win. If the preset were applied after
  // the settings, it could overwrite -45 and 4.5 with its own values.
  settings.settings = {{5, -45.0}, {6, 3.0}, {6, 4.5}};
  EffectRunner runner(Plugin(EffectRole::kSplitter), settings, 48000.0, 256);
  EXPECT_EQ(runner.Plug().CurrentPresetIndex(), 1);
  EXPECT_EQ(runner.Plug().ParameterAt(5)->CurrentValue(), -45.0);
  EXPECT_EQ(runner.Plug().ParameterAt(6)->CurrentValue(), 4.5);
  EXPECT_EQ(runner.Plug().SampleRate(), 48000.0);
}

// The index of the parameter with `option` in the test table's `role`.
int IndexOf(EffectRole role, const std::string& option) {
  const EffectCatalogue catalogue = testing::BrindleLikeCatalogue();
  for (const ParameterInfo& info : catalogue.For(role).parameters) {
    if (info.option == option) return info.index;
  }
  return -1;
}

// With linked channels, an odd last channel runs through the single-channel plug-in. It must sound
// like the pairs beside it, so the preset and settings given for the linked plug-in have to be
// carried over to the other one.
TEST(MakeEffectSetup, AChannelAloneGetsTheValuesOfItsLinkedNeighbours) {
  const EffectCatalogue catalogue = testing::BrindleLikeCatalogue();
  struct Case {
    std::vector<std::string> args;
    double link_amount;
    // option -> the value the channel alone gets
    std::vector<std::pair<std::string, double>> alone;
  };
  // In the second case the link amount of 0 comes from the preset, as no --link-amount is given,
  // while --slope 3 is added on top. In the last case the text "sustain" becomes 2, its position
  // among Mix, Transient and Sustain counted from 0.
  const Case cases[] = {
      {{"a.wav", "--link", "--threshold", "-40"}, 100.0, {{"threshold", -40.0}, {"power", 10.0}}},
      {{"a.wav", "--link", "--preset", "Independent Channels", "--slope", "3"},
       0.0, {{"slope", 3.0}, {"threshold", -30.0}}},
      {{"a.wav", "--link", "--link-amount", "30"}, 30.0, {{"attack", 10.0}}},
      {{"a.wav", "--link", "--shape", "--preset", "More Attack", "--sustain-gain", "-3",
        "--listen", "sustain"},
       100.0, {{"transient-gain", 6.0}, {"sustain-gain", -3.0}, {"listen", 2.0}, {"output-gain", 0.0}}},
  };
  for (const Case& c : cases) {
    const ParseResult parsed = ParseSplitOptions(c.args, catalogue);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const EffectSetup setup = MakeEffectSetup(parsed.options);
    ASSERT_TRUE(setup.linked);
    ASSERT_NE(setup.pair, nullptr);
    EXPECT_EQ(setup.pair, PluginFor(parsed.options.Role()));
    // The single plug-in has the same kind of work as the pair, splitting or shaping, but the
    // unlinked role.
    EXPECT_EQ(setup.single, PluginFor(RoleFor(parsed.options.shape, false)));
    EXPECT_EQ(setup.parts, parsed.options.shape ? 1 : 2);
    EXPECT_EQ(setup.link_amount, c.link_amount) << c.args[2];
    // The values reach the instance a channel alone runs through.
    EffectRunner alone(*setup.single, setup.single_settings, 44100.0, 64);
    for (const auto& [option, value] : c.alone) {
      // The index is looked up in the unlinked role's table, since it addresses the lone channel's
      // plug-in and not the pair's.
      const int index = IndexOf(RoleFor(parsed.options.shape, false), option);
      ASSERT_GE(index, 0) << option;
      ASSERT_NE(alone.Plug().ParameterAt(index), nullptr) << option;
      EXPECT_EQ(alone.Plug().ParameterAt(index)->CurrentValue(), value) << option;
    }
  }
}

// Without --link there is no pair plug-in, and the preset index and the one setting pass to the
// single plug-in as given.
TEST(MakeEffectSetup, UnlinkedEveryChannelGetsThePresetAndSettingsGiven) {
  const ParseResult parsed = ParseSplitOptions(
      {"a.wav", "--shape", "--preset", "Tighter", "--output-gain", "-6"}, testing::BrindleLikeCatalogue());
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const EffectSetup setup = MakeEffectSetup(parsed.options);
  EXPECT_FALSE(setup.linked);
  EXPECT_EQ(setup.pair, nullptr);
  EXPECT_EQ(setup.single, PluginFor(EffectRole::kShaper));
  EXPECT_EQ(setup.single_settings.preset, parsed.options.preset);
  ASSERT_EQ(setup.single_settings.settings.size(), 1u);
  EXPECT_EQ(setup.single_settings.settings[0].index, IndexOf(EffectRole::kShaper, "output-gain"));
}

// A render into two stems beside a generated input.
class RenderSplitTest : public ::testing::Test {
 protected:
  void MakeInput(int channels, double seconds) {
    ASSERT_TRUE(testing::WriteSoundFile(folder_ / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                        channels, 44100,
                                        testing::ClicksOverTone(channels, 44100, seconds)));
  }

  // Neither pending file is committed, so both stems disappear when this function returns or
  // throws; the tests look at the frame count, the summaries and the error. The targets hold plain
  // pointers to the reader and writers, which therefore have to outlive RenderSplit. The writers
  // are declared after the files whose descriptors they use and so are destroyed before them.
  void Render(const std::function<bool()>& cancelled = {}) {
    AudioReader reader(folder_ / "in.wav");
    PendingFile transient_file(folder_ / "t.wav");
    PendingFile sustain_file(folder_ / "s.wav");
    AudioWriter transient(transient_file.Descriptor(), "t.wav", reader.Info());
    AudioWriter sustain(sustain_file.Descriptor(), "s.wav", reader.Info());
    RenderTargets targets;
    targets.input = &reader;
    targets.outputs = {&transient, &sustain};
    targets.input_summary = &input_summary_;
    targets.cancelled = cancelled;
    EffectSetup setup;
    // With only the single splitter filled in, the render runs unlinked and with the default
    // settings.
    setup.single = PluginFor(EffectRole::kSplitter);
    frames_ = RenderSplit(setup, 512, targets).frames;
  }

  testing::TempFolder folder_;
  std::vector<WaveformSummary> input_summary_;  // one per channel
  // Stays -1 if RenderSplit throws, so a failed render cannot pass for one of zero frames.
  int64_t frames_ = -1;
};

// 2.5 s at 44100 Hz are 110250 frames. Three channels also show that the summaries follow the
// channel count of the input.
TEST_F(RenderSplitTest, RendersEveryFrame) {
  MakeInput(3, 2.5);
  Render();
  EXPECT_EQ(frames_, 110250);
  ASSERT_EQ(input_summary_.size(), 3u);
  EXPECT_EQ(input_summary_[0].Frames(), 110250);
}

TEST_F(RenderSplitTest, ACancelStopsAllStages) {
  int polls = 0;
  try {
    MakeInput(2, 20.0);
    // The callback says yes on the third poll and would say no again on a fourth. The count of
    // exactly 3 below shows that nobody asks again after the yes.
    Render([&] { return ++polls == 3; });
    FAIL() << "the render was not stopped";
  } catch (const SplitError& error) {
    EXPECT_STREQ(error.what(), "interrupted");
    // 130 is the status shells report for a program ended by Ctrl-C: 128 plus signal number 2.
    EXPECT_EQ(error.ExitCode(), 130);
  }
  EXPECT_EQ(polls, 3);
}

TEST_F(RenderSplitTest, AWriteFailureStopsAllStagesAndIsReported) {
  MakeInput(2, 10.0);  // 3.5 MB a stem
  // Files beyond 1 MiB cannot grow, as on a full disk.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with "File too large",
  // which is the error under test.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. An unprivileged process cannot raise a lowered hard limit
  // again, so the restore below would fail.
  const rlimit limit{1 << 20, previous.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The message is kept and compared after the limit and the handler are back, since both apply to
  // the whole test process.
  std::string message;
  try {
    Render();
  } catch (const SplitError& error) {
    message = error.what();
  }
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, old_handler);
  // Whichever stem hit the limit first.
  EXPECT_TRUE(message == "cannot write \"t.wav\": File too large" ||
              message == "cannot write \"s.wav\": File too large")
      << message;
}

}  // namespace
}  // namespace split
