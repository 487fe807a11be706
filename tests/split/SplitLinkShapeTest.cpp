// brindle-split --link and --shape end to end: which plug-in each channel runs
// through, what the files hold, and what the summaries say.
//
// Some cases hold only for the stereo and shaping plug-ins' own processing (a
// linked detector, gains that act); they are marked so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effect/BrindleDescription.h"
#include "tests/split/TempFolder.h"
#include "tests/split/TestSignals.h"
#include "tests/split/ToolRunner.h"
#include "tools/brindle-split/ParameterInfo.h"

namespace split {
namespace {

using testing::ReadSoundFile;
using testing::RunTool;
using testing::SoundFile;
using testing::TempFolder;
using testing::ToolResult;

// The build passes the tool's path in as a string macro. The tests start that program and judge it
// by its exit code, its two output streams and the files it writes.
const std::string kTool = BRINDLE_SPLIT_PATH;
// An int, so the windows below come out as whole frames: kRate / 4 is 11025 and a tenth of a
// second is 4410. The synthetic inputs are made at this rate too, which keeps those windows in
// step with the sound.
constexpr int kRate = 44100;

// A factory preset's values, spelled as the options that set them.
std::vector<std::string> OptionsOfPreset(const plug::PluginDescription& plugin, const std::string& preset) {
  // Stays empty when no preset has the name. A run built from it would then use the default
  // settings, and the comparison with the preset's own run is what would show the difference.
  std::vector<std::string> options;
  for (const plug::PresetDescription& named : plugin.presets) {
    if (named.name != preset) continue;
    for (const plug::PresetValue& value : named.values) {
      char text[32];
      // Seventeen significant digits bring a double back exactly when it is parsed again, so the
      // spelled-out run can be compared with the preset's run by equality. The longest such text,
      // with sign and exponent, is 24 characters and fits the buffer.
      std::snprintf(text, sizeof text, "%.17g", value.value);
      // A preset stores parameter ids, while the option is spelled from the parameter's name, so
      // the id is first turned into a place in the plug-in's list.
      const plug::ParameterDescription& parameter = plugin.parameters[plug::ParameterIndexOfId(plugin, value.id)];
      options.insert(options.end(), {"--" + OptionNameFor(parameter.name), text});
    }
  }
  return options;
}

// Counts line ends, so a last line without one is not counted and empty text gives 0. A warning
// expected as one line must therefore end with a newline.
size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// One channel of an interleaved file.
std::vector<double> Channel(const SoundFile& file, int channel) {
  std::vector<double> samples;
  const size_t channels = static_cast<size_t>(file.info.channels);
  // Begins at the channel's own slot and steps one frame at a time: channel 2 of 3 takes samples
  // 2, 5, 8 and so on. The channel number counts from 0 and must be below the file's channel
  // count.
  for (size_t i = static_cast<size_t>(channel); i < file.samples.size(); i += channels) {
    samples.push_back(file.samples[i]);
  }
  return samples;
}

// A tone on every channel, clicks on the first only: a linked detector hears
// them on the others too.
std::vector<double> HitInTheFirstChannel(int channels, double seconds) {
  const std::vector<double> clicks = testing::ClicksOverTone(1, kRate, seconds);
  // One channel was asked for, so the sample count is also the frame count.
  const size_t frames = clicks.size();
  std::vector<double> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    samples[i * channels] = clicks[i];
    for (int c = 1; c < channels; ++c) {
      // The further channels differ in pitch by 55 Hz: 385 Hz on channel 1, 440 Hz on channel 2.
      // They hold no click, so a change in their split at the click times points to another
      // channel being heard.
      samples[i * channels + c] = 0.3 * std::sin(6.283185307179586 * (330.0 + 55.0 * c) * t);
    }
  }
  return samples;
}

// GoogleTest builds a new fixture for each test, so each starts with its own TempFolder, and names
// such as take.wav can be used again without clashing.
class LinkAndShape : public ::testing::Test {
 protected:
  std::string MakeInput(const std::string& name, int format, int channels, double seconds = 1.0) {
    const std::string path = folder_ / name;
    // A failed write is recorded but does not stop the helper, which returns the path anyway.
    // ASSERT_TRUE would not compile here, because it needs a function that returns void.
    EXPECT_TRUE(testing::WriteSoundFile(path, format, channels, kRate,
                                        testing::ClicksOverTone(channels, kRate, seconds)));
    return path;
  }

  // Runs the tool and expects it to succeed.
  ToolResult Run(std::vector<std::string> args) {
    const ToolResult result = RunTool(kTool, args);
    // Not fatal: the result is returned even after a failed run, and the caller goes on to its own
    // checks. Tests that must stop there, or that expect a refusal, call RunTool themselves.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result;
  }

  // Both runs' stems hold the same samples.
  void ExpectSameStems(const std::string& a, const std::string& b) {
    // `a` and `b` are output folders below folder_, both filled from an input called take.wav. A
    // failed ASSERT leaves this helper but not the calling test, and if the transient stems
    // differ, the sustain stems are not compared.
    for (const char* stem : {"transient", "sustain"}) {
      const SoundFile x = ReadSoundFile(folder_ / (a + "/take." + stem + ".wav"));
      const SoundFile y = ReadSoundFile(folder_ / (b + "/take." + stem + ".wav"));
      EXPECT_EQ(x.info.format, y.info.format);
      // Must come before the loop, which indexes both files by the length of the first.
      ASSERT_EQ(x.samples.size(), y.samples.size());
      for (size_t i = 0; i < x.samples.size(); ++i) {
        ASSERT_EQ(x.samples[i], y.samples[i]) << stem << " sample " << i;
      }
    }
  }

  TempFolder folder_;
};

// ---- --link ----

TEST_F(LinkAndShape, LinkedStemsAddUpToTheInputChannelByChannel) {
  // Two channels make one linked pair; three make a pair and a last channel that runs alone, so
  // both ways through --link are summed.
  for (const int channels : {2, 3}) {
    const std::string input =
        MakeInput("take" + std::to_string(channels) + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels);
    // Without -o the stems land beside the input, so the channel count in the name keeps the two
    // rounds apart.
    Run({input, "-q", "--link"});
    const std::string stem = folder_ / ("take" + std::to_string(channels));
    const SoundFile in = ReadSoundFile(input);
    const SoundFile t = ReadSoundFile(stem + ".transient.wav");
    const SoundFile s = ReadSoundFile(stem + ".sustain.wav");
    for (const SoundFile* file : {&t, &s}) {
      EXPECT_EQ(file->info.format, in.info.format);
      EXPECT_EQ(file->info.channels, channels);
      EXPECT_EQ(file->info.frames, in.info.frames);
    }
    ASSERT_EQ(t.samples.size(), in.samples.size());
    ASSERT_EQ(s.samples.size(), in.samples.size());
    // On the integer grid, exactly.
    for (size_t i = 0; i < in.samples.size(); ++i) {
      // The 16-bit samples are read as multiples of 1/32768, which a double holds and adds without
      // rounding, so the check needs no tolerance.
      ASSERT_EQ(t.samples[i] + s.samples[i], in.samples[i]) << channels << " channels, sample " << i;
    }
  }
}

TEST_F(LinkAndShape, AnOddLastChannelIsSplitAloneAsWithoutLink) {
  const std::string input = folder_ / "take.wav";
  ASSERT_TRUE(testing::WriteSoundFile(input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, kRate,
                                      HitInTheFirstChannel(3, 1.0)));
  // Both runs get the same threshold, so --link is the one difference between them. The hit sits
  // in channel 0; if the pair's detector also drove channel 2, that channel's tone would be split
  // differently.
  Run({input, "-q", "-o", folder_ / "alone", "--threshold", "-40"});
  Run({input, "-q", "-o", folder_ / "linked", "--link", "--threshold", "-40"});
  for (const char* stem : {"transient", "sustain"}) {
    const SoundFile alone = ReadSoundFile(folder_ / ("alone/take." + std::string(stem) + ".wav"));
    const SoundFile linked = ReadSoundFile(folder_ / ("linked/take." + std::string(stem) + ".wav"));
    // Index 2 is the third channel, left over after the pair of 0 and 1. Those two are not
    // compared, since linking may well change them.
    EXPECT_EQ(Channel(linked, 2), Channel(alone, 2)) << stem;
  }
}

// Needs the stereo plug-in's own split: at Link 0 it is the mono splitter's,
// channel by channel, bit for bit.
struct UnlinkedCase {
  // Becomes part of the test's name, so it has to be unique among the cases and made of letters,
  // digits and underscores.
  const char* name;
  int format;
  int channels;
  std::vector<std::string> options;  // with --link
};

// Takes the helpers from LinkAndShape and the case from WithParamInterface. TestWithParam would
// bring in ::testing::Test a second time.
class LinkAtZero : public LinkAndShape, public ::testing::WithParamInterface<UnlinkedCase> {};

TEST_P(LinkAtZero, EqualsTheUnlinkedRunBitForBit) {
  const UnlinkedCase& c = GetParam();
  const std::string input = folder_ / "take.wav";
  ASSERT_TRUE(testing::WriteSoundFile(input, c.format, c.channels, kRate,
                                      HitInTheFirstChannel(c.channels, 1.0)));
  // Both runs get --slope 3. In the preset case it stands before --preset, so equal stems also
  // need the preset to leave an explicitly given setting in force.
  Run({input, "-q", "-o", folder_ / "unlinked", "--slope", "3"});
  std::vector<std::string> args = {input, "-q", "-o", folder_ / "zero", "--link", "--slope", "3"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  Run(args);
  ExpectSameStems("unlinked", "zero");
}

// The cases cover one pair, a pair plus a lone channel, and two pairs, in integer and float
// formats. Link 0 is reached by the option in both its spellings and by a preset. The last
// argument names each test after its case instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkAtZero,
    ::testing::Values(
        UnlinkedCase{"stereo_16_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, {"--link-amount", "0"}},
        UnlinkedCase{"stereo_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, {"--link-amount", "0"}},
        UnlinkedCase{"three_channels_24_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, {"--link-amount=0"}},
        UnlinkedCase{"preset_independent_channels", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4,
                     {"--preset", "Independent Channels"}}),
    [](const ::testing::TestParamInfo<UnlinkedCase>& info) { return std::string(info.param.name); });

// The transient part's share of the input, frame by frame, where a channel is
// loud enough for the share to be exact.
std::vector<double> TransientShare(const SoundFile& transient, const SoundFile& input, int channel) {
  const std::vector<double> t = Channel(transient, channel);
  const std::vector<double> in = Channel(input, channel);
  // NaN marks the frames too quiet to judge. Comparisons with NaN do not behave like those with
  // numbers, so callers must test with isnan before using a value.
  std::vector<double> share(in.size(), std::nan(""));
  for (size_t i = 0; i < in.size(); ++i) {
    // An input of 0.2 with 0.05 in the transient stem gives 0.25. An input of 0.005 stays NaN,
    // since dividing by so small a value would magnify tiny errors.
    if (std::fabs(in[i]) > 1e-2) share[i] = t[i] / in[i];
  }
  return share;
}

// Needs the stereo plug-in's linked detector.
TEST_F(LinkAndShape, AHitInOneChannelMovesBothLinkedChannelsAlike) {
  const std::string input = folder_ / "take.wav";
  // Double samples spare the shares the rounding to a coarser sample grid, which would swamp the
  // 1e-9 tolerance below.
  ASSERT_TRUE(testing::WriteSoundFile(input, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, kRate,
                                      HitInTheFirstChannel(2, 1.5)));
  Run({input, "-q", "-o", folder_ / "linked", "--link"});
  Run({input, "-q", "-o", folder_ / "unlinked"});
  const SoundFile in = ReadSoundFile(input);
  const auto shares = [&](const std::string& run) {
    const SoundFile t = ReadSoundFile(folder_ / (run + "/take.transient.wav"));
    return std::vector<std::vector<double>>{TransientShare(t, in, 0), TransientShare(t, in, 1)};
  };
  const auto linked = shares("linked");
  const auto unlinked = shares("unlinked");
  size_t compared = 0;
  double lowest_linked = 1.0;
  double largest_unlinked_difference = 0.0;
  for (size_t i = 0; i < linked[0].size(); ++i) {
    // Loudness is judged on the input alone, so the unlinked shares are NaN on exactly the frames
    // skipped here, and none of them reaches the maximum below.
    if (std::isnan(linked[0][i]) || std::isnan(linked[1][i])) continue;
    ++compared;
    // One detector for the pair means one division for both channels at each frame, so the shares
    // agree although the channels carry different sounds.
    ASSERT_NEAR(linked[0][i], linked[1][i], 1e-9) << "frame " << i;
    lowest_linked = std::min(lowest_linked, linked[1][i]);
    largest_unlinked_difference =
        std::max(largest_unlinked_difference, std::fabs(unlinked[0][i] - unlinked[1][i]));
  }
  // Guards against a pass that compared next to nothing. The size counts both channels, so a
  // quarter of it is half the frames: of 66150 frames, or 132300 samples, more than 33075 must
  // have been loud enough.
  EXPECT_GT(compared, in.samples.size() / 4);
  // The clicks do take part of the second channel away from its transient stem,
  EXPECT_LT(lowest_linked, 0.5);
  // which its own detector, hearing only the tone, would not.
  EXPECT_GT(largest_unlinked_difference, 0.1);
}

// ---- --shape ----

struct NeutralCase {
  const char* name;
  int format;
  int channels;
  std::vector<std::string> options;
};

class NeutralShape : public LinkAndShape, public ::testing::WithParamInterface<NeutralCase> {};

TEST_P(NeutralShape, IsTheInputBitForBit) {
  const NeutralCase& c = GetParam();
  const std::string input = MakeInput("take.wav", c.format, c.channels, 1.0);
  std::vector<std::string> args = {input, "-q", "--shape"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  Run(args);
  // One file instead of the stems.
  EXPECT_EQ(folder_.List(), (std::vector<std::string>{"take.shaped.wav", "take.wav"}));
  const SoundFile in = ReadSoundFile(input);
  const SoundFile shaped = ReadSoundFile(folder_ / "take.shaped.wav");
  EXPECT_EQ(shaped.info.format, in.info.format);
  EXPECT_EQ(shaped.info.channels, in.info.channels);
  EXPECT_EQ(shaped.info.samplerate, in.info.samplerate);
  ASSERT_EQ(shaped.samples.size(), in.samples.size());
  for (size_t i = 0; i < in.samples.size(); ++i) ASSERT_EQ(shaped.samples[i], in.samples[i]) << i;
}

// The cases with --threshold -50 or --link-amount 40 show more than the defaults do: these
// settings steer how the sound is divided, but with the gains at 0 dB the parts must still add up
// to the input.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeutralShape,
    ::testing::Values(
        NeutralCase{"mono_16_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {}},
        NeutralCase{"stereo_24_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, {}},
        NeutralCase{"stereo_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, {}},
        NeutralCase{"linked_stereo_16_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, {"--link"}},
        NeutralCase{"linked_three_channels_24_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, {"--link"}},
        NeutralCase{"linked_three_channels_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3,
                    {"--link", "--link-amount", "40"}},
        NeutralCase{"zero_decibels_spelled_out", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1,
                    {"--transient-gain", "0", "--sustain-gain", "0", "--output-gain", "0",
                     "--listen", "mix", "--threshold", "-50"}},
        NeutralCase{"neutral_preset", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, {"--preset", "Neutral"}}),
    [](const ::testing::TestParamInfo<NeutralCase>& info) { return std::string(info.param.name); });

double PeakOfFile(const std::string& path) { return testing::PeakOf(ReadSoundFile(path).samples); }

// The peak after the first tenth of a second, when any ramp to the settings is over.
double SettledPeak(const std::string& path) {
  const SoundFile file = ReadSoundFile(path);
  // Counted in samples, not frames: 4410 for a mono file, 8820 for a stereo one. A file shorter
  // than that gives a peak of 0.
  const size_t start = static_cast<size_t>(file.info.channels) * kRate / 10;
  double peak = 0.0;
  for (size_t i = start; i < file.samples.size(); ++i) peak = std::max(peak, std::fabs(file.samples[i]));
  return peak;
}

// The energy between the clicks (the steady stretches of ClicksOverTone).
double EnergyBetweenClicks(const std::string& path) {
  const SoundFile file = ReadSoundFile(path);
  double energy = 0.0;
  for (size_t i = 0; i < file.samples.size(); ++i) {
    // The frame's place within a quarter of a second. Places 0 to 4000 are left out with the
    // click, 4001 to 11024 are summed. Both constants follow the click spacing of ClicksOverTone
    // and must change with it.
    const size_t phase = (i / static_cast<size_t>(file.info.channels)) % (kRate / 4);
    if (phase > 4000) energy += file.samples[i] * file.samples[i];
  }
  // A plain sum, not an average, so it suits files of equal length, as a shaped file and its input
  // are.
  return energy;
}

// Needs the shaper's own processing.
TEST_F(LinkAndShape, TheGainsShapeTheSound) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 2.0);
  // Each call names a folder of its own in `out`, so no run overwrites another's take.shaped.wav.
  // The returned path goes straight to a measuring helper.
  const auto shaped = [&](const std::string& out, std::vector<std::string> options) {
    std::vector<std::string> args = {input, "-q", "--shape", "-o", folder_ / out};
    args.insert(args.end(), options.begin(), options.end());
    Run(args);
    return folder_ / (out + "/take.shaped.wav");
  };
  const double input_peak = PeakOfFile(input);
  const double input_between = EnergyBetweenClicks(input);
  // More attack: the clicks stand out further.
  EXPECT_GT(PeakOfFile(shaped("attack", {"--transient-gain", "12"})), 1.5 * input_peak);
  // Equality can be asked for because OptionsOfPreset prints values that parse back to the same
  // doubles.
  EXPECT_EQ(PeakOfFile(shaped("preset", {"--preset", "More Attack"})),
            PeakOfFile(shaped("spelled", OptionsOfPreset(kBrindleShaperDescription, "More Attack"))));
  EXPECT_LT(PeakOfFile(shaped("softer", {"--preset", "Softer Attack"})), input_peak);
  // Less body: the tone between the clicks goes.
  EXPECT_LT(EnergyBetweenClicks(shaped("dry", {"--sustain-gain", "-60"})), 0.05 * input_between);
  // The output gain scales the whole.
  const double quieter = SettledPeak(shaped("quieter", {"--output-gain", "-12"}));
  // -12 dB is a factor of about 0.251. Both sides use the settled peak, so a gain still moving at
  // the start does not count, and the error may be 1 % of the input's peak.
  EXPECT_NEAR(quieter, SettledPeak(input) * std::pow(10.0, -12.0 / 20.0), 0.01 * input_peak);
  // Listening to one part gives that part, as the split writes it.
  Run({input, "-q", "-o", folder_ / "split"});
  const SoundFile transient = ReadSoundFile(folder_ / "split/take.transient.wav");
  const SoundFile listened = ReadSoundFile(shaped("listen", {"--listen", "Transient"}));
  ASSERT_EQ(listened.samples.size(), transient.samples.size());
  double worst = 0.0;
  for (size_t i = 0; i < transient.samples.size(); ++i) {
    worst = std::max(worst, std::fabs(listened.samples[i] - transient.samples[i]));
  }
  EXPECT_LT(worst, 1e-6);
}

// Needs the shaper's own processing.
TEST_F(LinkAndShape, ShapedSamplesBeyondFullScaleAreHeldWithAWarning) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1.0);
  const ToolResult result =
      RunTool(kTool, {input, "-q", "--shape", "--transient-gain", "12", "--output-gain", "12"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // One line although -q is given: quiet drops the summary but keeps the warning.
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find("warning: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("take.shaped.wav\" went beyond full scale"), std::string::npos)
      << result.err;
  // Both ends of the grid, and nothing wrapped round past them.
  const SoundFile shaped = ReadSoundFile(folder_ / "take.shaped.wav");
  // The 16-bit grid is lopsided, from -32768 to 32767, so the held top is 32767/32768 while the
  // held bottom is exactly -1.0.
  EXPECT_EQ(*std::max_element(shaped.samples.begin(), shaped.samples.end()), 32767.0 / 32768.0);
  EXPECT_EQ(*std::min_element(shaped.samples.begin(), shaped.samples.end()), -1.0);
  // The gains keep each sample's sign, which a wrap past the ends would flip.
  const SoundFile in = ReadSoundFile(input);
  ASSERT_EQ(shaped.samples.size(), in.samples.size());
  for (size_t i = 0; i < in.samples.size(); ++i) {
    // Quiet samples are left out because one that rounds to 0 would fail the strict test. A wholly
    // transient 0.2, raised by both gains together (24 dB, about 15.8 times), becomes 3.17 and is
    // held near 1; wrapped round it would be -0.83.
    if (std::fabs(in.samples[i]) > 0.1) {
      ASSERT_GT(shaped.samples[i] * in.samples[i], 0.0) << i;
    }
  }
  // A float file holds them as they are, without a word.
  const std::string floats = MakeInput("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1.0);
  const ToolResult held =
      RunTool(kTool, {floats, "-q", "--shape", "--transient-gain", "12", "--output-gain", "12"});
  ASSERT_EQ(held.exit_code, 0) << held.err;
  EXPECT_EQ(held.err, "");
  EXPECT_GT(PeakOfFile(folder_ / "float.shaped.wav"), 1.0);
}

// ---- What the summaries say ----

TEST_F(LinkAndShape, JsonSaysHowChannelsWereLinkedAndWhatWasShaped) {
  const std::string three = MakeInput("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 0.3);
  const std::string mono = MakeInput("mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.3);
  const std::string four = MakeInput("four.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 0.3);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // A row holds the arguments, then the fragments that must appear, then those that must not. The
  // JSON counts channels from 0, so three linked channels give the pair [0,1] and 2 alone. A mono
  // file has no pair, yet its link amount is still stated.
  const Case cases[] = {
      {{three, "-o", folder_ / "plain"}, {"\"transient\":{\"path\":", "\"largest_sum_error\":0,"},
       {"\"link\"", "\"shaped\""}},
      {{three, "-o", folder_ / "linked", "--link"},
       {"\"link\":{\"amount\":100,\"pairs\":[[0,1]],\"alone\":[2]}", "\"stem_format\":"},
       {"\"shaped\""}},
      {{four, "-o", folder_ / "four", "--link", "--link-amount", "62.5"},
       {"\"link\":{\"amount\":62.5,\"pairs\":[[0,1],[2,3]],\"alone\":[]}"}, {}},
      {{mono, "-o", folder_ / "mono", "--link", "--preset", "Independent Channels"},
       {"\"link\":{\"amount\":0,\"pairs\":[],\"alone\":[0]}"}, {}},
      {{three, "-o", folder_ / "shaped", "--shape"},
       {"\"shaped_format\":\"WAV (Microsoft), Signed 16 bit PCM\"",
        "\"shaped\":{\"path\":\"" + (folder_ / "shaped/three.shaped.wav") + "\",\"peak\":",
        "\"largest_change\":0,", "\"channels\":3"},
       {"\"transient\"", "\"sustain\"", "\"stem_format\"", "\"largest_sum_error\"", "\"link\""}},
      {{three, "-o", folder_ / "both", "--shape", "--link"},
       {"\"shaped\":{\"path\":", "\"link\":{\"amount\":100,\"pairs\":[[0,1]],\"alone\":[2]}"},
       {"\"transient\""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const ToolResult result = RunTool(kTool, args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Lines(result.out), 1u) << result.out;
    for (const std::string& part : c.present) {
      EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
    }
    for (const std::string& part : c.absent) {
      EXPECT_EQ(result.out.find(part), std::string::npos) << part << " in " << result.out;
    }
  }
}

TEST_F(LinkAndShape, TheSummaryNamesTheShapedFileAndThePairs) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 5, 0.3);
  const ToolResult linked = Run({input, "--link", "-o", folder_ / "linked"});
  // The readable summary counts channels from 1, unlike the JSON.
  EXPECT_NE(linked.out.find("  linked:    channels 1+2, 3+4, channel 5 alone (Link 100.0 %)\n"),
            std::string::npos)
      << linked.out;
  const ToolResult shaped = Run({input, "--shape", "-v", "-o", folder_ / "shaped"});
  for (const std::string& part : std::vector<std::string>{
           "shaped \"" + input + "\" (WAV (Microsoft), Signed 16 bit PCM; 5 channels",
        "  shaped:    " + (folder_ / "shaped/take.shaped.wav") + "\n",
           "listen Mix, output-gain 0.0 dB", "largest change from the input: 0"}) {
    EXPECT_NE(shaped.out.find(part), std::string::npos) << part << " in " << shaped.out;
  }
  // The colon matters: it matches a stem's own line, not a setting such as transient-gain.
  EXPECT_EQ(shaped.out.find("transient:"), std::string::npos) << shaped.out;
  EXPECT_EQ(shaped.out.find("linked:"), std::string::npos) << shaped.out;
}

TEST_F(LinkAndShape, ThePlotOfAShapedFileDrawsItBesideTheInput) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.5);
  Run({input, "-q", "--shape", "--plot", folder_ / "p.svg"});
  const std::string svg = testing::ReadText(folder_ / "p.svg");
  // The angle brackets pin a label to the whole text of an SVG element, so a longer label that
  // merely contains these words does not match.
  for (const char* label : {">input, channel 1<", ">shaped, channel 2<", "its shaped signal"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(svg.find("transient"), std::string::npos);
}

TEST_F(LinkAndShape, NoClobberLooksAtTheShapedFile) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.3);
  folder_.WriteText("take.shaped.wav", "keep me");
  // The stems are free...
  Run({input, "-q", "-n", "-o", folder_ / "stems"});
  // ...the shaped file is not.
  const ToolResult result = RunTool(kTool, {input, "-n", "--shape"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("take.shaped.wav\" exists; -n replaces nothing"), std::string::npos)
      << result.err;
  // The exit code alone would not show whether the file had been emptied or rewritten before the
  // refusal.
  EXPECT_EQ(testing::ReadText(folder_ / "take.shaped.wav"), "keep me");
}

TEST_F(LinkAndShape, StandardInputIsShapedUnderTheGivenName) {
  testing::ToolLaunch launch;
  // The sound reaches the tool through a pipe, which cannot be rewound as a redirected file can.
  launch.input_file = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.3);
  launch.input_through_pipe = true;
  const ToolResult result =
      RunTool(kTool, {"-", "--shape", "--link", "--name", "kick", "-qo", folder_ / "out"}, launch);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(TempFolder::List(folder_ / "out"), std::vector<std::string>{"kick.shaped.wav"});
  // No gain is given, so the shaped samples must equal the input's even by way of a pipe and a
  // linked pair.
  EXPECT_EQ(ReadSoundFile(folder_ / "out/kick.shaped.wav").samples,
            ReadSoundFile(launch.input_file).samples);
}

}  // namespace
}  // namespace split
