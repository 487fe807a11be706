/*
 * Runs the real effect at three levels, from its parameters up to a whole render. The plug's
 * catalogue is compared with the test table, a ChannelSplitter with a host driven block by block,
 * and RenderSplit is taken from a reader to two writers. The render tests share a fixture that
 * makes the input first and then renders it, also with a cancel or a full disk on the way.
 */
#include "tools/brindle-split/ChannelSplitter.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/Brindle.h"
#include "tests/split/TestCatalogue.h"
#include "tests/split/TestSignals.h"
#include "tools/brindle-split/EffectCatalogue.h"
#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/SplitRenderer.h"
#include "tests/split/TempFolder.h"

#include <signal.h>
#include <sys/resource.h>

namespace split {
namespace {

TEST(EffectCatalogue, MatchesTheTableTheCommandLineTestsUse) {
  const std::unique_ptr<plug::IPlugBase> plug = plug::CreatePlug();
  const EffectCatalogue actual = CatalogueFromPlug(*plug);
  const EffectCatalogue expected = testing::BrindleLikeCatalogue();
  // A fatal check, because the loop below indexes both lists by the expected length.
  ASSERT_EQ(actual.parameters.size(), expected.parameters.size());
  for (size_t i = 0; i < expected.parameters.size(); ++i) {
    const ParameterInfo& a = actual.parameters[i];
    const ParameterInfo& e = expected.parameters[i];
    EXPECT_EQ(a.index, e.index);
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.option, e.option);
    EXPECT_EQ(a.unit, e.unit);
    EXPECT_EQ(a.minimum, e.minimum);
    EXPECT_EQ(a.maximum, e.maximum);
    EXPECT_EQ(a.default_value, e.default_value);
    EXPECT_EQ(a.precision, e.precision);
  }
  EXPECT_EQ(actual.presets, expected.presets);
}

// The comparison is exact, so rounding to the displayed precision or a lossy detour through a
// normalised range would show up, for instance in 33.333333333333336 or -59.99.
TEST(ApplyPlainValue, StoresExactlyTheValueGiven) {
  const std::unique_ptr<plug::IPlugBase> plug = plug::CreatePlug();
  for (const auto& [index, value] : std::vector<std::pair<int, double>>{
           {0, 0.0}, {0, 33.333333333333336}, {1, 1.0}, {2, 0.1}, {5, -59.99}, {7, -3.3}}) {
    ApplyPlainValue(*plug, index, value);
    EXPECT_EQ(plug->ParameterAt(index)->CurrentValue(), value) << index;
  }
}

// What a host would get from the same effect driven block by block itself.
std::vector<double> ReferenceTransient(const std::vector<double>& input, int block) {
  plug::HeadlessHost host(plug::CreatePlug());
  host.SetSampleRate(44100.0);
  host.SetBlockSize(block);
  // Waits before the first block, so that the result does not depend on how far the table has got.
  host.As<Brindle>()->WaitForGainTable();
  std::vector<double> transient(input.size()), sustain(input.size());
  for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block)) {
    // The last block may be short: 22050 samples make 43 blocks of 512 and one of 34.
    const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - start));
    host.Process(input.data() + start, transient.data() + start, sustain.data() + start, count);
  }
  return transient;
}

TEST(ChannelSplitter, RendersWhatAHostWouldHear) {
  const std::vector<double> input = testing::ClicksOverTone(1, 44100, 0.5);
  ChannelSplitter splitter(EffectSettings{}, 44100.0, 512);
  std::vector<double> transient(input.size()), sustain(input.size());
  splitter.Split(input.data(), transient.data(), sustain.data(), static_cast<int64_t>(input.size()));
  // Compared bit for bit, which is why the rate and the block size are the same on both sides.
  EXPECT_EQ(transient, ReferenceTransient(input, 512));
  for (size_t i = 0; i < input.size(); ++i) {
    // Adding the stems again may round in the last bit, so the sum gets a tiny tolerance that the
    // transient alone does not.
    ASSERT_NEAR(transient[i] + sustain[i], input[i], 1e-15) << i;
  }
}

TEST(ChannelSplitter, AppliesThePresetBeforeTheSettings) {
  EffectSettings settings;
  settings.preset = 1;
  // Parameter 6 comes twice and the later value, 4.5, wins. A preset applied after these settings
  // could overwrite them.
  settings.settings = {{5, -45.0}, {6, 3.0}, {6, 4.5}};
  ChannelSplitter splitter(settings, 48000.0, 256);
  EXPECT_EQ(splitter.Plug().CurrentPresetIndex(), 1);
  EXPECT_EQ(splitter.Plug().ParameterAt(5)->CurrentValue(), -45.0);
  EXPECT_EQ(splitter.Plug().ParameterAt(6)->CurrentValue(), 4.5);
  EXPECT_EQ(splitter.Plug().SampleRate(), 48000.0);
}

// A render into two stems beside a generated input.
class RenderSplitTest : public ::testing::Test {
 protected:
  void MakeInput(int channels, double seconds) {
    ASSERT_TRUE(testing::WriteSoundFile(folder_ / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                        channels, 44100,
                                        testing::ClicksOverTone(channels, 44100, seconds)));
  }

  // The pending files are not committed, so the stems are gone when this returns and only the
  // frame count and the summaries remain. The writers are declared after the files whose
  // descriptors they use, and so are destroyed before them.
  void Render(const std::function<bool()>& cancelled = {}) {
    AudioReader reader(folder_ / "in.wav");
    PendingFile transient_file(folder_ / "t.wav");
    PendingFile sustain_file(folder_ / "s.wav");
    // The name passed here is the one that turns up in error messages, as the write failure test
    // expects.
    AudioWriter transient(transient_file.Descriptor(), "t.wav", reader.Info());
    AudioWriter sustain(sustain_file.Descriptor(), "s.wav", reader.Info());
    RenderTargets targets;
    targets.input = &reader;
    targets.transient = &transient;
    targets.sustain = &sustain;
    targets.input_summary = &input_summary_;
    targets.cancelled = cancelled;
    frames_ = RenderSplit(EffectSettings{}, 512, targets).frames;
  }

  testing::TempFolder folder_;
  std::vector<WaveformSummary> input_summary_;  // one per channel
  // Stays -1 when the render throws, since the assignment is then not reached.
  int64_t frames_ = -1;
};

TEST_F(RenderSplitTest, RendersEveryFrame) {
  MakeInput(3, 2.5);
  Render();
  // 2.5 s at 44100 Hz; the count is no multiple of 512, so a dropped last block would show.
  EXPECT_EQ(frames_, 110250);
  ASSERT_EQ(input_summary_.size(), 3u);
  EXPECT_EQ(input_summary_[0].Frames(), 110250);
}

TEST_F(RenderSplitTest, ACancelStopsAllStages) {
  int polls = 0;
  try {
    MakeInput(2, 20.0);
    // Only the third poll asks to stop. The count checked at the end shows that nobody polls again
    // after that.
    Render([&] { return ++polls == 3; });
    FAIL() << "the render was not stopped";
  } catch (const SplitError& error) {
    EXPECT_STREQ(error.what(), "interrupted");
    // 128 + 2, the status shells use for a program ended by SIGINT.
    EXPECT_EQ(error.ExitCode(), 130);
  }
  EXPECT_EQ(polls, 3);
}

TEST_F(RenderSplitTest, AWriteFailureStopsAllStagesAndIsReported) {
  MakeInput(2, 10.0);  // 3.5 MB a stem
  // Files beyond 1 MiB cannot grow, as on a full disk.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  // The default action of SIGXFSZ ends the process; ignored, the write fails with EFBIG, "File too
  // large", instead.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit drops, to 1048576 bytes. The hard limit stays, so the old value can be set
  // again afterwards.
  const rlimit limit{1 << 20, previous.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string message;
  try {
    Render();
  } catch (const SplitError& error) {
    message = error.what();
  }
  // The limit covers the whole process, so it is lifted before the message is checked and before
  // other tests write files.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, old_handler);
  // Whichever stem hit the limit first.
  EXPECT_TRUE(message == "cannot write \"t.wav\": File too large" ||
              message == "cannot write \"s.wav\": File too large")
      << message;
}

}  // namespace
}  // namespace split
