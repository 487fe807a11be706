// brindle-split end to end: the built tool on generated files and on bad input.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/split/TempFolder.h"
#include "tests/split/TestSignals.h"
#include "tests/split/ToolRunner.h"

namespace split {
namespace {

using testing::ReadSoundFile;
using testing::RunTool;
using testing::SoundFile;
using testing::TempFolder;
using testing::ToolLaunch;
using testing::ToolResult;

// The path is a string macro from outside this file, so the tests run the executable it names as a
// separate process and see just its exit status, output and files.
const std::string kTool = BRINDLE_SPLIT_PATH;

// Counts newline characters, not pieces of text: "a\nb" gives 1 and a message without a final
// newline gives 0. A check for one line therefore also demands that the line is terminated.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// GoogleTest builds a new fixture object for each test, so every test gets its own folder_. That
// is why the tests can reuse names such as take.wav and compare complete folder listings.
class SplitTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Readable for the unprivileged runs.
    chmod(folder_.Path().c_str(), 0755);
  }

  // Writes clicks over a tone into the test's folder and returns the path, which goes straight
  // into the tool's arguments. The name's extension does not choose the file type; `format` does,
  // so callers must keep the two in step.
  std::string MakeInput(const std::string& name, int format, int channels, double seconds,
                        int rate = 44100) {
    const std::string path = folder_ / name;
    // EXPECT rather than ASSERT, since ASSERT_ macros return without a value and do not compile in
    // a function that returns a string. After a failed write the path is still returned and the
    // test goes on.
    EXPECT_TRUE(testing::WriteSoundFile(path, format, channels, rate,
                                        testing::ClicksOverTone(channels, rate, seconds)));
    return path;
  }

  // Splits `input` and checks the stems: same layout, and adding up to the
  // input within `tolerance` per sample.
  void ExpectStemsAddUp(const std::string& input, const std::string& transient,
                        const std::string& sustain, double tolerance) {
    const SoundFile in = ReadSoundFile(input);
    const SoundFile t = ReadSoundFile(transient);
    const SoundFile s = ReadSoundFile(sustain);
    // Both stems are compared with the input as it reads back from disk, not with the values it
    // was generated from, so rounding in the input's own format does not count against the tool.
    for (const SoundFile* stem : {&t, &s}) {
      EXPECT_EQ(stem->info.format, in.info.format);
      EXPECT_EQ(stem->info.channels, in.info.channels);
      EXPECT_EQ(stem->info.samplerate, in.info.samplerate);
      EXPECT_EQ(stem->info.frames, in.info.frames);
    }
    // These two checks guard the indexing below. A failing ASSERT leaves this helper but not the
    // calling test, which carries on with its next statement.
    ASSERT_EQ(t.samples.size(), in.samples.size());
    ASSERT_EQ(s.samples.size(), in.samples.size());
    double worst = 0.0;
    for (size_t i = 0; i < in.samples.size(); ++i) {
      // The samples are doubles, in which integer formats up to 32 bits have exact values and
      // exact sums. Integer stems can therefore be held to a tolerance of 0.0.
      worst = std::max(worst, std::fabs(t.samples[i] + s.samples[i] - in.samples[i]));
    }
    // Less-or-equal matters here: with a tolerance of 0.0 a strict comparison could not pass even
    // for a perfect sum.
    EXPECT_LE(worst, tolerance);
    // Both stems carry something.
    EXPECT_GT(testing::PeakOf(t.samples), 0.01);
    // Without the two peak checks, a split that put the whole input into one stem and silence into
    // the other would pass, since it adds up too.
    EXPECT_GT(testing::PeakOf(s.samples), 0.1);
  }

  TempFolder folder_;
};

TEST_F(SplitTool, SplitsAStereoFileIntoStemsBesideIt) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 3.0);
  const ToolResult result = RunTool(kTool, {input});
  // ASSERT stops the test before it looks for stems that a failed run would not have written; the
  // tool's own message is attached to the failure.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(folder_ / "take.transient.wav"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(folder_ / "take.sustain.wav"), std::string::npos) << result.out;
  // The whole listing is compared, so a leftover temporary file fails the test as surely as a
  // missing stem. The expected names have to be in the order List returns them.
  EXPECT_EQ(folder_.List(),
            (std::vector<std::string>{"take.sustain.wav", "take.transient.wav", "take.wav"}));
  // Integer stems add up to the input exactly.
  ExpectStemsAddUp(input, folder_ / "take.transient.wav", folder_ / "take.sustain.wav", 0.0);
}

TEST_F(SplitTool, TheTransientStemHoldsTheClicks) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 2.0);
  // The input is mono, which lets the loop below use the sample index as the frame index.
  ASSERT_EQ(RunTool(kTool, {input, "-q"}).exit_code, 0);
  const SoundFile t = ReadSoundFile(folder_ / "take.transient.wav");
  const SoundFile s = ReadSoundFile(folder_ / "take.sustain.wav");
  // The click windows (first 20 ms of every quarter second, after the first)
  // against the steady stretches between them.
  double transient_in_clicks = 0.0, transient_between = 0.0, sustain_between = 0.0;
  // At 44100 Hz a quarter second is 11025 samples, so starting there skips the first click, where
  // the effect has only just started. The 88200 samples of the file leave seven click periods to
  // measure.
  for (size_t i = 11025; i < t.samples.size(); ++i) {
    const size_t phase = i % 11025;
    // 882 samples are 20 ms at 44100 Hz. Samples at phases 882 to 4000 count for neither side,
    // which keeps the decay after a click out of the steady stretch.
    if (phase < 882) {
      transient_in_clicks += t.samples[i] * t.samples[i];
    } else if (phase > 4000) {
      transient_between += t.samples[i] * t.samples[i];
      sustain_between += s.samples[i] * s.samples[i];
    }
  }
  // These are sums, not averages. A period adds 882 samples to the click sum and 7024 to the sum
  // between, so the clicks must outweigh a stretch about eight times as long by a factor of 20.
  EXPECT_GT(transient_in_clicks, 20.0 * transient_between);
  // Both sums cover the same steady samples, so this compares the stems directly: there the tone
  // has to be in the sustain stem.
  EXPECT_GT(sustain_between, 20.0 * transient_between);
}

struct FormatCase {
  // Serves as file name, as the source of the expected stem names and, with its dots replaced, as
  // the test's name. It needs an extension and must be unique in the table.
  const char* name;
  int format;
  int channels;
  double tolerance;  // per sample, on the sum of the stems
};

// Adds the table's parameter to the fixture, so a case has the same folder, MakeInput and
// ExpectStemsAddUp as the plain tests.
class SplitToolFormats : public SplitTool, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SplitToolFormats, KeepsRateChannelsAndSampleFormat) {
  const FormatCase& c = GetParam();
  // The rate differs from MakeInput's default of 44100, so a tool that wrote a fixed 44100 would
  // be caught by the samplerate check.
  const std::string input = MakeInput(c.name, c.format, c.channels, 1.0, 48000);
  const ToolResult result = RunTool(kTool, {input, "-q"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string name = c.name;
  // Splits at the last dot: "w24.wav" becomes "w24" and ".wav", and the stem is then expected as
  // "w24.transient.wav".
  const std::string stem = name.substr(0, name.rfind('.'));
  const std::string extension = name.substr(name.rfind('.'));
  ExpectStemsAddUp(input, folder_ / (stem + ".transient" + extension),
                   folder_ / (stem + ".sustain" + extension), c.tolerance);
}

// Float stems are rounded separately. For values between 0.5 and 1 that costs up to 2^-25 each,
// about 3e-8, so a sum may be off by about 6e-8, which 1e-7 covers. The same reasoning on doubles
// gives about 1e-16 against 1e-15.
INSTANTIATE_TEST_SUITE_P(
    Formats, SplitToolFormats,
    ::testing::Values(FormatCase{"f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1e-7},
                      FormatCase{"d.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 1e-15},
                      // Integer stems add up to the input sample for sample.
                      FormatCase{"w8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 0.0},
                      FormatCase{"w24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 0.0},
                      FormatCase{"w32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 0.0},
                      FormatCase{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 0.0},
                      FormatCase{"a8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2, 0.0},
                      FormatCase{"a24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 0.0},
                      FormatCase{"f.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 0.0},
                      FormatCase{"many.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 5, 0.0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
      std::string name = info.param.name;
      // GoogleTest accepts just letters, digits and underscores in a parameterised test name, so
      // "f.wav" becomes "f_wav". Two names that differed in a dot and an underscore alone would
      // clash.
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

TEST_F(SplitTool, SameInputAndSettingsGiveTheSameBytes) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 2.0);
  // The two runs differ in nothing but the output folder, so a path or anything else that varies
  // from run to run would show up if it got into the files.
  for (const char* out : {"one", "two"}) {
    ASSERT_EQ(RunTool(kTool, {input, "-q", "-o", folder_ / out, "--slope", "4", "--softness", "-1"})
                  .exit_code,
              0);
  }
  for (const char* stem : {"take.transient.wav", "take.sustain.wav"}) {
    // Compares complete files, headers included. EXPECT_TRUE over == keeps a failure from printing
    // both binary files; the stem's name is enough to find them.
    EXPECT_TRUE(testing::ReadText(folder_ / ("one/" + std::string(stem))) ==
                testing::ReadText(folder_ / ("two/" + std::string(stem))))
        << stem;
  }
}

// FNV-1a over the samples as read (doubles, little-endian bytes).
uint64_t SampleChecksum(const SoundFile& file) {
  // Unsigned 64-bit arithmetic wraps on overflow, which the hash relies on. A file without samples
  // returns this start value.
  uint64_t hash = 0xcbf29ce484222325u;
  for (const double sample : file.samples) {
    unsigned char bytes[sizeof sample];
    // Hashes the bit pattern, not the number, so 0.0 and -0.0 give different checksums although
    // they compare equal. The bytes come in the machine's order, which ties the expected values
    // below to little-endian machines.
    std::memcpy(bytes, &sample, sizeof sample);
    // The byte goes in before the multiplication; the other order is a different hash (FNV-1) and
    // would match none of the stored values.
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  }
  return hash;
}

// The stems of the committed example as the build before the plug-in family
// (e2e444e) wrote them: the tool splits as it always did.
TEST_F(SplitTool, StemsOfTheExampleAreThoseOfEarlierBuilds) {
  // Each case holds the options and the checksums of the two stems they must give. The checksums
  // cover samples alone, so header, rate and channel count are not tested by them. A deliberate
  // change to the split's arithmetic or rounding means new values here.
  const struct {
    const char* name;
    std::vector<std::string> options;
    uint64_t transient;
    uint64_t sustain;
  } cases[] = {
      {"defaults", {}, 0x85b816f64d5f6a3fu, 0xd381c94d70693630u},
      {"settings",
       {"--threshold", "-45", "--slope", "4", "--attack", "3", "--release-ratio", "40", "--block", "61"},
       0x2b3b7220487f785bu, 0x3424f23fb1825153u},
      {"float", {"--format", "float", "--preset", "Parallel Shaper"}, 0x693941fd66dd7fcdu,
       0x798af8d8c11f332du},
      {"w24", {"--format", "24", "--power", "30"}, 0xb1228fe2dcaf2e54u, 0xad3f403fe259b64au},
  };
  for (const auto& c : cases) {
    // The case's name is also its output folder, so names must stay distinct or a later case would
    // overwrite the stems of an earlier one.
    std::vector<std::string> args = {BRINDLE_EXAMPLE_PATH, "-q", "-o", folder_ / c.name};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolResult result = RunTool(kTool, args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Ends in a dot so that "transient.wav" or "sustain.wav" can be appended directly. The base
    // name is that of the example file.
    const std::string stem = folder_ / (std::string(c.name) + "/drums-over-pad.");
    EXPECT_EQ(SampleChecksum(ReadSoundFile(stem + "transient.wav")), c.transient) << c.name;
    EXPECT_EQ(SampleChecksum(ReadSoundFile(stem + "sustain.wav")), c.sustain) << c.name;
  }
}

// The number after `key` in a JSON line.
double JsonNumberAfter(const std::string& json, const std::string& key) {
  // A text search, not a parser: the key must include its quotes and colon exactly as printed, and
  // strtod stops at the first character that is not part of a number. For the key "peak": in
  // {"peak":0.5,...} it gives 0.5. A missing key gives NaN, which no EXPECT_NEAR accepts.
  const size_t at = json.find(key);
  return at == std::string::npos ? std::nan("") : std::strtod(json.c_str() + at + key.size(), nullptr);
}

TEST_F(SplitTool, StatisticsAreThoseOfTheStemsAsStored) {
  // 32-bit float stems of 16-bit input: the float rounding shows in the sum.
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1.0);
  // JSON goes to standard output, where the number search below picks out single fields.
  const ToolResult result = RunTool(kTool, {input, "--json", "--format", "float"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const SoundFile in = ReadSoundFile(input);
  const SoundFile t = ReadSoundFile(folder_ / "take.transient.wav");
  const SoundFile s = ReadSoundFile(folder_ / "take.sustain.wav");
  ASSERT_EQ(t.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  double error = 0.0;
  for (size_t i = 0; i < in.samples.size(); ++i) {
    // Repeats the statistic from the files on disk. An error measured by the tool before rounding
    // to float would differ from this one.
    error = std::max(error, std::fabs(in.samples[i] - (t.samples[i] + s.samples[i])));
  }
  // If the sum happened to be exact, a tool that printed 0 regardless would pass the next check,
  // whose tolerance would also shrink to zero.
  EXPECT_GT(error, 0.0);
  // Printed with nine digits.
  EXPECT_NEAR(JsonNumberAfter(result.out, "\"largest_sum_error\":"), error, 1e-8 * error) << result.out;
  // The path is part of the key because the sustain stem has a peak too. This fixes the layout:
  // the peak follows the path directly, without spaces, and the path must appear unescaped.
  EXPECT_NEAR(JsonNumberAfter(result.out, "\"transient\":{\"path\":\"" + (folder_ / "take.transient.wav") +
                                              "\",\"peak\":"),
              testing::PeakOf(t.samples), 1e-8)
      << result.out;
}

TEST_F(SplitTool, BlockSizeDoesNotChangeTheResult) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1.0);
  ASSERT_EQ(RunTool(kTool, {input, "-q", "-o", folder_ / "big"}).exit_code, 0);
  // The 44100 samples do not divide evenly by 61: after 722 blocks 58 samples remain, so the run
  // also covers a short last block.
  ASSERT_EQ(RunTool(kTool, {input, "-q", "-o", folder_ / "small", "--block", "61"}).exit_code, 0);
  const SoundFile big = ReadSoundFile(folder_ / "big/take.transient.wav");
  const SoundFile small = ReadSoundFile(folder_ / "small/take.transient.wav");
  ASSERT_EQ(big.samples.size(), small.samples.size());
  // Exact equality, without a tolerance: the effect has to carry its state over block borders
  // unchanged. ASSERT stops at the first difference and prints its index, which shows whether it
  // falls on a border.
  for (size_t i = 0; i < big.samples.size(); ++i) ASSERT_EQ(big.samples[i], small.samples[i]) << i;
}

// WAV is read and written by the tool's own conversions (and a file shorter
// than a chunk in a chunk of its own length); AIFF through libsndfile's. The
// same samples give the same stems either way, for files from a few frames
// to longer than a chunk.
TEST_F(SplitTool, WavAndAiffOfTheSameSamplesGiveTheSameStems) {
  // At 44100 Hz these are about 4 frames, 13230 frames and 70560 frames.
  for (const double seconds : {0.0001, 0.3, 1.6}) {
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(std::to_string(seconds) + " s, " + std::to_string(channels) + " channels");
      // All combinations share one folder, and a stem takes its name from its input, so the tag
      // keeps them apart, as in "w3000-2.wav" for 0.3 s in stereo.
      const std::string tag = std::to_string(static_cast<int>(seconds * 10000)) + "-" + std::to_string(channels);
      const std::string wav = MakeInput("w" + tag + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, channels, seconds);
      const std::string aiff = MakeInput("a" + tag + ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, channels, seconds);
      // Establishes the premise: both files read back as the same samples, so a difference between
      // the stems must come from the tool.
      ASSERT_EQ(ReadSoundFile(wav).samples, ReadSoundFile(aiff).samples);
      // Two inputs in one run also show that nothing of the first split carries over into the
      // second. The leading w and a keep their stems from colliding in the shared folder.
      ASSERT_EQ(RunTool(kTool, {wav, aiff, "-q", "-o", folder_ / "out"}).exit_code, 0);
      for (const std::string stem : {"transient", "sustain"}) {
        const SoundFile from_wav = ReadSoundFile(folder_ / ("out/w" + tag + "." + stem + ".wav"));
        const SoundFile from_aiff = ReadSoundFile(folder_ / ("out/a" + tag + "." + stem + ".aiff"));
        EXPECT_EQ(from_wav.info.frames, from_aiff.info.frames);
        EXPECT_TRUE(from_wav.samples == from_aiff.samples) << stem;
      }
    }
  }
}

// Expects the folder of a run whose input was called take.wav.
double TransientEnergy(const std::string& folder) {
  return testing::EnergyOf(ReadSoundFile(folder + "/take.transient.wav").samples);
}

TEST_F(SplitTool, SettingsReachTheEffect) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1.0);
  // Runs the tool with extra options into a folder of its own and returns the energy of the
  // transient stem. The checks are EXPECT because the lambda returns a value. Options pass through
  // as written, so both "--name value" and "--name=value" get used below.
  const auto run = [&](const std::string& out, std::vector<std::string> options) {
    std::vector<std::string> args = {input, "-q", "-o", folder_ / out};
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult result = RunTool(kTool, args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return TransientEnergy(folder_ / out);
  };
  // The reference for the comparisons that follow, so it has to run first. They are relative to it
  // because the absolute energy depends on the generated signal.
  const double defaults = run("defaults", {});
  // With both ratios at 100 % the envelopes coincide and the gain stays at 1.
  EXPECT_LT(run("even", {"--attack-ratio", "100", "--release-ratio=100"}), 1e-12 * defaults);
  // A higher threshold finds less.
  EXPECT_LT(run("high", {"--threshold", "-20"}), defaults);
  // Together with the higher threshold above this pins the direction of the setting: a tool that
  // ignored it would give equal energies and fail both strict comparisons.
  EXPECT_GT(run("low", {"--threshold", "-60"}), defaults);
  // The factory presets hold the defaults; settings after a preset still apply.
  EXPECT_EQ(run("preset", {"--preset", "Parallel Shaper"}), defaults);
  // The order on the command line counts: the threshold comes after the preset and must override
  // the preset's value, otherwise the energy would equal the defaults.
  EXPECT_LT(run("preset-then", {"--preset", "Serial Shaper", "--threshold", "-20"}), defaults);
  // Every parameter at once, spelled as in the documentation.
  EXPECT_GT(run("all", {"--power", "5", "--attack", "10", "--attack-ratio", "10", "--release", "10",
                        "--release-ratio", "100", "--threshold", "-30", "--slope", "2",
                        "--softness", "-2"}),
            0.0);
}

TEST_F(SplitTool, NonFiniteInputIsReadAsSilenceWithAWarning) {
  // The same clicks twice, once with a NaN and an infinity in them.
  std::vector<double> samples = testing::ClicksOverTone(2, 44100, 2.0);
  // The clean file has to be written before the vector is altered, as the same vector is used for
  // both files.
  ASSERT_TRUE(testing::WriteSoundFile(folder_ / "clean.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2,
                                      44100, samples));
  // Samples are interleaved, so the index is channels * frame + channel. This is frame 1000 in the
  // second channel, and 1000 / 44100 s is the 0.022676 s expected in the warning.
  samples[2 * 1000 + 1] = std::numeric_limits<double>::quiet_NaN();
  // Frame 5000 in the first channel. It adds to the count of 2, but its place is not reported
  // because the NaN comes earlier.
  samples[2 * 5000] = -std::numeric_limits<double>::infinity();
  ASSERT_TRUE(testing::WriteSoundFile(folder_ / "dirty.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2,
                                      44100, samples));
  ASSERT_EQ(RunTool(kTool, {folder_ / "clean.wav", "-q"}).exit_code, 0);
  const ToolResult result = RunTool(kTool, {folder_ / "dirty.wav", "-q"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Both bad samples share a single line, and -q does not hold it back: quiet silences the
  // summary, not warnings.
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find("brindle-split: warning: 2 samples of"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("read as silence (the first at 0.022676 s, channel 2)"),
            std::string::npos)
      << result.err;

  // The split recovers: a second later the stems match those of the clean file.
  const SoundFile clean = ReadSoundFile(folder_ / "clean.transient.wav");
  const SoundFile dirty = ReadSoundFile(folder_ / "dirty.transient.wav");
  ASSERT_EQ(clean.samples.size(), dirty.samples.size());
  // Must come before the differences below: std::max(worst, NaN) returns worst, so a NaN in the
  // stem would pass unnoticed there.
  for (double s : dirty.samples) ASSERT_TRUE(std::isfinite(s));
  double worst = 0.0;
  // Index 2 * 44100 is frame 44100, one second in and about 0.89 s after the last bad sample. The
  // match is within 1e-6, not exact, since the replaced samples may leave a fading trace in the
  // effect's state.
  for (size_t i = 2 * 44100; i < clean.samples.size(); ++i) {
    worst = std::max(worst, std::fabs(clean.samples[i] - dirty.samples[i]));
  }
  EXPECT_LT(worst, 1e-6);
}

TEST_F(SplitTool, WritesIntoAnOutputFolderItCreates) {
  const std::string input = MakeInput("take.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 0.5);
  // Neither "out" nor "out/deeper" exists yet, so the tool has to create both levels.
  const ToolResult result = RunTool(kTool, {input, "-o", folder_ / "out/deeper"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // With -o no stem may appear beside the input.
  EXPECT_EQ(folder_.List(), (std::vector<std::string>{"out", "take.flac"}));
  EXPECT_EQ(TempFolder::List(folder_ / "out/deeper"),
            (std::vector<std::string>{"take.sustain.flac", "take.transient.flac"}));
}

TEST_F(SplitTool, PlotsInputAndStemsAsSvg) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 2.0);
  const ToolResult result = RunTool(kTool, {input, "--plot", folder_ / "take.svg"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The label with its padding is part of what is checked, so realigning the summary means
  // changing this text.
  EXPECT_NE(result.out.find("plot:      " + (folder_ / "take.svg")), std::string::npos) << result.out;
  const std::string svg = testing::ReadText(folder_ / "take.svg");
  // rfind with position 0 can match at the very start alone, which makes this a "starts with"
  // test; the same idiom is used on help texts and error messages below.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // The angle brackets make each label match as the complete text of an element, so ">2.0<" is a
  // tick label and not part of a longer number. The file name is looked for without them because
  // it may stand within a longer title.
  for (const char* text : {">input<", ">transient (output 0)<", ">sustain (output 1)<",
                           ">time (s)<", ">2.0<", "take.wav"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  struct stat status {};
  ASSERT_EQ(stat((folder_ / "take.svg").c_str(), &status), 0);
  // 0044 are the read bits for group and others; one of them is enough, so a umask of 027 passes
  // too. A plot left with the 0600 of a typical temporary file would fail.
  EXPECT_NE(status.st_mode & 0044, 0u);  // readable like any other new file
}

TEST_F(SplitTool, ListsParameters) {
  const ToolResult result = RunTool(kTool, {"--list-params"});
  ASSERT_EQ(result.exit_code, 0);
  // The exact count makes a parameter line that is added or lost fail here; the texts below are
  // searched in the whole output, not line by line.
  EXPECT_EQ(Lines(result.out), 9u) << result.out;
  for (const char* text : {"--power", "Power", "ms", "--attack-ratio", "Attack Ratio", "%",
                           "--release-ratio", "--threshold", "dB", "-60.0", "-20.0", "-30.0",
                           "--slope", "--softness", "-4.0"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

TEST_F(SplitTool, HelpAndQuiet) {
  const ToolResult help = RunTool(kTool, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: brindle-split INPUT [options]", 0), 0u);
  EXPECT_NE(help.out.find("\"Serial Shaper\", \"Parallel Shaper\""), std::string::npos);

  // Long enough that a progress bar could be expected, so the empty stderr below is not just due
  // to a short input.
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 7.0);
  const ToolResult quiet = RunTool(kTool, {input, "--quiet"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  // Not a terminal: no progress bar even for a longer file.
  const ToolResult plain = RunTool(kTool, {input});
  // The stems of the quiet run are already there, so this also shows that replacing them is not
  // reported on stderr.
  EXPECT_EQ(plain.err, "");
}

TEST_F(SplitTool, DrawsProgressOnATerminalForLongerFiles) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 30.0);
  // This run gets a terminal, unlike those of RunTool, and its progress and summary arrive
  // together in `seen`.
  const testing::TerminalRun run = testing::RunOnTerminal(kTool, {input, "-o", folder_ / "out"});
  const std::string& seen = run.seen;
  ASSERT_TRUE(run.exited_ok) << seen;
  // The carriage return moves back to the start of the line, so each bar is drawn over the one
  // before.
  EXPECT_NE(seen.find("\r["), std::string::npos) << seen;
  // The total length in minutes and seconds, matching the 30 s input.
  EXPECT_NE(seen.find("/ 0:30"), std::string::npos) << seen;
  EXPECT_NE(seen.find("transient: "), std::string::npos) << seen;
}

// ---- Bad input: one line on stderr, a failing status, nothing new left behind ----

struct BadInput {
  // Used unchanged as the test's name, so it may contain letters, digits and underscores but no
  // dots or spaces.
  const char* name;
  // Prepares the folder and answers the arguments.
  std::vector<std::string> (*prepare)(TempFolder& folder);
  // In the cases below 2 stands for arguments that are wrong in themselves and 1 for trouble with
  // the files or folders they name.
  int exit_code;
  // A fragment to be found anywhere in the error line; the rest of the line may change freely.
  const char* message;
  // For cases that rest on permission bits, which do not hold back root: run as root, the tool
  // would read or write regardless and the case would fail. It comes last so that the other cases
  // can leave it out.
  bool unprivileged = false;
};

class SplitToolRefuses : public SplitTool, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SplitToolRefuses, WithOneLineAndNoOutput) {
  const BadInput& c = GetParam();
  const std::vector<std::string> args = c.prepare(folder_);
  // Taken after prepare has run, so the files a case sets up count as present and just what the
  // tool adds or removes makes a difference.
  const std::vector<std::string> before = folder_.List();
  // Looked at separately because the listing of folder_ shows "out" as one name. List is called
  // here even where "out" is missing or is a plain file.
  const std::vector<std::string> before_out = TempFolder::List(folder_ / "out");
  ToolLaunch launch;
  launch.unprivileged = c.unprivileged;
  const ToolResult result = RunTool(kTool, args, launch);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  EXPECT_EQ(result.err.rfind("brindle-split: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  // Temporary files would show up here too.
  EXPECT_EQ(folder_.List(), before);
  EXPECT_EQ(TempFolder::List(folder_ / "out"), before_out);
}

// A free function with the folder as a parameter because the prepare lambdas are stored as plain
// function pointers: they cannot capture anything, so the fixture's MakeInput is out of their
// reach. The content is WAV whatever the name's extension.
std::string MakeWav(TempFolder& folder, const std::string& name) {
  const std::string path = folder / name;
  testing::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                          testing::ClicksOverTone(1, 44100, 0.3));
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitToolRefuses,
    ::testing::Values(
        BadInput{"missing_file",
                 [](TempFolder& f) { return std::vector<std::string>{f / "none.wav"}; },
                 1, "No such file or directory"},
        BadInput{"unreadable_file",
                 [](TempFolder& f) {
                   const std::string path = MakeWav(f, "take.wav");
                   // Mode 0 takes away every permission, the owner's included, so the file exists
                   // but cannot be opened by an ordinary user; hence the unprivileged run.
                   chmod(path.c_str(), 0);
                   return std::vector<std::string>{path};
                 },
                 1, "Permission denied", true},
        BadInput{"folder_as_input",
                 [](TempFolder& f) {
                   // The name ends in .wav, so the extension gives no hint that this is a folder.
                   mkdir((f / "sub.wav").c_str(), 0755);
                   return std::vector<std::string>{f / "sub.wav"};
                 },
                 1, "is a folder, not an audio file"},
        BadInput{"not_audio",
                 [](TempFolder& f) {
                   // Starts with the four letters of a real WAV file, so looking at the first
                   // bytes alone would let it through.
                   f.WriteText("notes.wav", "RIFF and some words, but no audio in here at all\n");
                   return std::vector<std::string>{f / "notes.wav"};
                 },
                 1, "is not an audio file libsndfile can read"},
        BadInput{"value_out_of_range",
                 [](TempFolder& f) {
                   // The input is valid, as in the other option cases, so the option is the one
                   // thing left to complain about. 0 lies just below the smallest value, 1.0.
                   return std::vector<std::string>{MakeWav(f, "take.wav"), "--attack", "0"};
                 },
                 2, "--attack 0 is outside the range of Attack: 1.0 to 100.0 ms"},
        BadInput{"unknown_preset",
                 [](TempFolder& f) {
                   return std::vector<std::string>{MakeWav(f, "take.wav"), "--preset", "Loud"};
                 },
                 2, "unknown preset \"Loud\"; presets: \"Serial Shaper\", \"Parallel Shaper\""},
        BadInput{"gain_without_shape",
                 [](TempFolder& f) {
                   return std::vector<std::string>{MakeWav(f, "take.wav"), "--transient-gain", "6"};
                 },
                 2, "--transient-gain is a setting of Brindle Shaper: it needs --shape"},
        BadInput{"link_amount_without_link",
                 [](TempFolder& f) {
                   // --shape is given so that the missing --link is the one requirement not met.
                   return std::vector<std::string>{MakeWav(f, "take.wav"), "--shape", "--link-amount",
                                                   "50"};
                 },
                 2, "it needs --link"},
        BadInput{"shaper_preset_without_shape",
                 [](TempFolder& f) {
                   return std::vector<std::string>{MakeWav(f, "take.wav"), "--preset", "More Attack"};
                 },
                 2, "is a preset of Brindle Shaper, for --shape alone"},
        BadInput{"plot_over_the_shaped_file",
                 [](TempFolder& f) {
                   // libsndfile reads a file by its content, whatever its name.
                   return std::vector<std::string>{MakeWav(f, "take.svg"), "--shape", "--plot",
                                                   f / "take.shaped.svg"};
                 },
                 1, "would overwrite the shaped file"},
        BadInput{"unknown_option",
                 [](TempFolder& f) {
                   return std::vector<std::string>{MakeWav(f, "take.wav"), "--louder"};
                 },
                 2, "unknown option --louder"},
        BadInput{"hard_link_to_the_input",
                 [](TempFolder& f) {
                   const std::string input = MakeWav(f, "take.wav");
                   mkdir((f / "out").c_str(), 0755);
                   // A hard link is the same file under another path, placed where the sustain
                   // stem would go. Comparing path names would miss it; the file's identity has to
                   // be compared.
                   link(input.c_str(), (f / "out/take.sustain.wav").c_str());
                   return std::vector<std::string>{input, "-o", f / "out"};
                 },
                 1, "would overwrite the input"},
        BadInput{"symbolic_link_to_the_input",
                 [](TempFolder& f) {
                   const std::string input = MakeWav(f, "take.wav");
                   mkdir((f / "out").c_str(), 0755);
                   // The same trap with a symbolic link at the transient stem's name: it has to be
                   // followed to see that it ends at the input.
                   symlink(input.c_str(), (f / "out/take.transient.wav").c_str());
                   return std::vector<std::string>{input, "-o", f / "out"};
                 },
                 1, "would overwrite the input"},
        BadInput{"plot_over_the_input",
                 [](TempFolder& f) {
                   // libsndfile reads a file by its content, whatever its name.
                   const std::string input = MakeWav(f, "take.svg");
                   return std::vector<std::string>{input, "--plot", input};
                 },
                 1, "would overwrite the input"},
        BadInput{"plot_not_svg",
                 [](TempFolder& f) {
                   return std::vector<std::string>{MakeWav(f, "take.wav"), "--plot", f / "p.png"};
                 },
                 2, "give a name ending in .svg"},
        BadInput{"unwritable_folder",
                 [](TempFolder& f) {
                   const std::string input = MakeWav(f, "take.wav");
                   // Without write permission for anyone, so creating a file in it fails for an
                   // ordinary user; root could still write, hence the unprivileged run.
                   mkdir((f / "out").c_str(), 0555);
                   return std::vector<std::string>{input, "-o", f / "out"};
                 },
                 1, "cannot write into the folder", true},
        BadInput{"unwritable_plot_folder",
                 [](TempFolder& f) {
                   const std::string input = MakeWav(f, "take.wav");
                   mkdir((f / "out").c_str(), 0777);
                   // mkdir's mode is reduced by the umask, so chmod is needed to get 0777 exactly.
                   chmod((f / "out").c_str(), 0777);
                   // The output folder is fine and the plot's folder is missing. The run must be
                   // refused before stems reach "out", and unlike an -o folder the plot's folder
                   // is not created.
                   return std::vector<std::string>{input, "-o", f / "out", "--plot",
                                                   f / "missing/plot.svg"};
                 },
                 1, "cannot write into the folder"},
        BadInput{"output_folder_is_a_file",
                 [](TempFolder& f) {
                   const std::string input = MakeWav(f, "take.wav");
                   // A plain file now occupies the name that -o asks for as a folder.
                   f.WriteText("out", "x");
                   return std::vector<std::string>{input, "-o", f / "out"};
                 },
                 1, "is not a folder"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST_F(SplitTool, AFailedWriteLeavesNothingBehind) {
  // Each float stem of 10 s stereo is 3.5 MB; the limit stops them half way.
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 10.0);
  mkdir((folder_ / "out").c_str(), 0755);
  ToolLaunch launch;
  // 2 << 20 is 2097152 bytes, while the samples of one stem take 441000 frames * 2 channels * 4
  // bytes = 3528000. Opening and the first writes succeed and a later write fails, which is when
  // unfinished files exist to be removed.
  launch.file_size_limit = 2 << 20;
  const ToolResult result =
      RunTool(kTool, {input, "-o", folder_ / "out", "--plot", folder_ / "out/p.svg"}, launch);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  // The path is cut off after "take." because either stem may be the first to hit the limit.
  EXPECT_NE(result.err.find("cannot write \"" + (folder_ / "out/take.")), std::string::npos)
      << result.err;
  // The system's text for EFBIG. On Linux a process that exceeds its file size limit also gets
  // SIGXFSZ, which ends it by default, so this message requires that the signal did not kill the
  // tool first.
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  EXPECT_TRUE(TempFolder::List(folder_ / "out").empty());
}

TEST_F(SplitTool, AnInterruptedRunLeavesNothingBehind) {
  const std::string input = MakeInput("long.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 240.0);
  const std::vector<std::string> before = folder_.List();
  ToolLaunch launch;
  launch.signal = SIGINT;
  // A fixed delay, so where the signal lands depends on the machine: before any output, in the
  // middle, or after the end. The checks below apply just when the run did not finish.
  launch.signal_after = std::chrono::milliseconds(150);
  const ToolResult result = RunTool(kTool, {input}, launch);
  if (result.exit_code != 0) {
    // 130 is 128 + 2, the tool's own exit after SIGINT. The other outcome is death by the signal
    // itself, as happens to a process that has no handler installed at that moment.
    EXPECT_TRUE(result.exit_code == 130 || result.signal == SIGINT) << result.err;
    EXPECT_EQ(folder_.List(), before);
  }
  // A fast machine may be done with the file first; an input that never ends is
  // surely interrupted, in either kind of run.
  mkdir((folder_ / "out").c_str(), 0755);
  // The second set of options takes the shaping path, which has to clean up after an interruption
  // just like the split.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--shape", "--link"}}) {
    ToolLaunch endless;
    endless.endless_input = true;
    endless.signal = SIGINT;
    // Waits for output to appear in the folder instead of for a time, so there is something to
    // clean up when the signal arrives.
    endless.signal_once_writing_into = folder_ / "out";
    std::vector<std::string> args = {"-", "-o", folder_ / "out"};
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult stopped = RunTool(kTool, args, endless);
    // The tool is surely at work by now, so death by the signal no longer counts: it must catch it
    // and exit with 130.
    EXPECT_EQ(stopped.exit_code, 130) << stopped.err;
    EXPECT_EQ(stopped.err, "brindle-split: interrupted\n");
    EXPECT_TRUE(TempFolder::List(folder_ / "out").empty());
  }
}

TEST_F(SplitTool, LossyInputsGiveLosslessStemsThatAddUpWithANote) {
  const std::string input = MakeInput("v.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 1.0);
  const ToolResult result = RunTool(kTool, {input});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("note: \"" + input + "\" is in a lossy format"), std::string::npos)
      << result.err;
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  const SoundFile in = ReadSoundFile(input);
  const SoundFile t = ReadSoundFile(folder_ / "v.transient.wav");
  const SoundFile s = ReadSoundFile(folder_ / "v.sustain.wav");
  // An Ogg Vorbis input gives float WAV stems by default, since encoding each stem lossily would
  // change its samples and spoil the sum.
  EXPECT_EQ(t.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(t.samples.size(), in.samples.size());
  double worst = 0.0;
  for (size_t i = 0; i < in.samples.size(); ++i) {
    worst = std::max(worst, std::fabs(t.samples[i] + s.samples[i] - in.samples[i]));
  }
  // Not exact, because each stem is rounded to float separately; the bound is far above that
  // rounding.
  EXPECT_LT(worst, 1e-6);
  // -q keeps the note to itself, as it does the summary.
  const ToolResult quiet = RunTool(kTool, {input, "-q", "-o", folder_ / "quiet"});
  ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  // Asked for, a lossy type is written as asked, without a note.
  const ToolResult asked = RunTool(kTool, {input, "-q", "--type", "ogg", "-o", folder_ / "ogg"});
  ASSERT_EQ(asked.exit_code, 0) << asked.err;
  EXPECT_EQ(asked.err, "");
  // Both container and encoding match the input's again, since --type ogg overrides the lossless
  // default.
  EXPECT_EQ(ReadSoundFile(folder_ / "ogg/v.sustain.ogg").info.format, in.info.format);
}

TEST_F(SplitTool, FormatAndTypeChooseTheStems) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1.0);
  const ToolResult result =
      RunTool(kTool, {input, "-q", "-o", folder_ / "out", "--type", "flac", "--format", "24"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const SoundFile t = ReadSoundFile(folder_ / "out/take.transient.flac");
  EXPECT_EQ(t.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  // On the finer grid the stems still add up to the input exactly.
  const SoundFile in = ReadSoundFile(input);
  const SoundFile s = ReadSoundFile(folder_ / "out/take.sustain.flac");
  for (size_t i = 0; i < in.samples.size(); ++i) {
    // Exact because a step of 16 bits, 1/32768, is 256 steps of 24 bits, 1/8388608. Every input
    // sample lies on the finer grid, and so can both parts of it.
    ASSERT_EQ(t.samples[i] + s.samples[i], in.samples[i]) << i;
  }
  // A type that cannot hold the format is refused before any work.
  const ToolResult refused = RunTool(kTool, {input, "--type", "flac", "--format", "float"});
  // The status is 1, not 2: each option is valid alone, and it is FLAC, which stores integers,
  // that cannot hold float samples.
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("choose another --format or --type"), std::string::npos) << refused.err;
}

TEST_F(SplitTool, SaysWhichFilesItReplacedAndKeepsTheirModes) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.5);
  ASSERT_EQ(RunTool(kTool, {input, "-q"}).exit_code, 0);
  // Read-only, so the second run has to replace a file it could not open for writing as an
  // ordinary user, and the new file must come out with this mode.
  chmod((folder_ / "take.sustain.wav").c_str(), 0444);
  const ToolResult again = RunTool(kTool, {input});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.out.find("take.transient.wav (replaced)"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("take.sustain.wav (replaced)"), std::string::npos) << again.out;
  struct stat status {};
  ASSERT_EQ(stat((folder_ / "take.sustain.wav").c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permissions with
  // setuid, setgid and sticky. Without it the comparison with 0444 would fail for any regular
  // file.
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

TEST_F(SplitTool, NoClobberRefusesBeforeAnyWork) {
  const std::string first = MakeInput("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.5);
  const std::string second = MakeInput("b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.5);
  // Blocks the second input, not the first. A tool that checked each input just before splitting
  // it would already have written the stems of a.wav.
  folder_.WriteText("b.sustain.wav", "keep me");
  const std::vector<std::string> before = folder_.List();
  const ToolResult result = RunTool(kTool, {"-n", first, second});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find("b.sustain.wav\" exists; -n replaces nothing"), std::string::npos)
      << result.err;
  // Not even the input whose stems were free was split.
  EXPECT_EQ(folder_.List(), before);
  // The listing shows names alone, so the content is checked as well.
  EXPECT_EQ(testing::ReadText(folder_ / "b.sustain.wav"), "keep me");
}

TEST_F(SplitTool, WarnsWhenTheDataEndsBeforeTheHeaderSays) {
  for (const char* name : {"cut.wav", "cut.aiff"}) {
    const int type = std::string(name) == "cut.wav" ? SF_FORMAT_WAV : SF_FORMAT_AIFF;
    const std::string input = MakeInput(name, type | SF_FORMAT_PCM_16, 2, 1.0);
    // 1 s of 16-bit stereo is 176400 bytes; keep about half of the data.
    ASSERT_EQ(truncate(input.c_str(), 100000), 0);
    const ToolResult result = RunTool(kTool, {input, "-q"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Lines(result.err), 1u) << result.err;
    // The last digit is left open because header lengths differ between the two formats. With a
    // 44-byte header, (100000 - 44) / 4 bytes per frame gives 24989 frames.
    EXPECT_NE(result.err.find("warning: the data of \"" + input + "\" ends after 2498"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("of the 44100 frames its header states"), std::string::npos)
        << result.err;
  }
  // A FLAC decoder loses its way where the data stops; what came before is kept.
  const std::string flac = MakeInput("cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 1.0);
  struct stat status {};
  ASSERT_EQ(stat(flac.c_str(), &status), 0);
  // Compressed size depends on the encoder, so the cut is half the actual size instead of a fixed
  // number of bytes.
  ASSERT_EQ(truncate(flac.c_str(), status.st_size / 2), 0);
  const ToolResult cut_flac = RunTool(kTool, {flac, "-q"});
  ASSERT_EQ(cut_flac.exit_code, 0) << cut_flac.err;
  EXPECT_NE(cut_flac.err.find("of the 44100 frames its header states"), std::string::npos)
      << cut_flac.err;
  EXPECT_GT(ReadSoundFile(folder_ / "cut.sustain.flac").info.frames, 0);
  // A whole file gets no warning.
  const ToolResult whole = RunTool(kTool, {MakeInput("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 0.5), "-q"});
  // The counterpart to the cut files: without it, a tool that warned about every file would pass.
  EXPECT_EQ(whole.err, "");
}

TEST_F(SplitTool, WarnsWhenTheHeaderStatesNoLength) {
  // A WAV still being written: its writer fills in the sizes only at the end.
  const std::string whole = testing::ReadText(
      MakeInput("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1.0));
  // Zeros and all ones are the two placeholder sizes tried. The strings are built by count because
  // a literal starting with '\0' would come out empty.
  for (const std::string& size : {std::string(4, '\0'), std::string(4, '\xff')}) {
    std::string growing = whole;
    // Bytes 4 to 7 hold the RIFF size, right after the "RIFF" mark.
    growing.replace(4, 4, size);
    // The data size is the four bytes after the "data" mark. Replacing four bytes by four leaves
    // every later position unchanged, so the samples themselves stay intact.
    growing.replace(growing.find("data") + 4, 4, size);
    folder_.WriteText("growing.wav", growing);
    const ToolResult result = RunTool(kTool, {folder_ / "growing.wav", "-q"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Lines(result.err), 1u) << result.err;
    // The length has to be counted from the data, as the header gives none: 176400 bytes at 4
    // bytes per frame are 44100 frames.
    EXPECT_NE(result.err.find("warning: the header of \"" + (folder_ / "growing.wav") +
                              "\" states no length, as while a file is still being written: the "
                              "stems hold the 1.000 s (44100 frames)"),
              std::string::npos)
        << result.err;
    // All of it, also where libsndfile alone would read nothing (size 0).
    ExpectStemsAddUp(folder_ / "whole.wav", folder_ / "growing.transient.wav",
                     folder_ / "growing.sustain.wav", 0.0);
  }
}

TEST_F(SplitTool, StemNamesUpToTheLimitAreWritten) {
  // 255 bytes is the longest name: the stem's own name is that long.
  const std::string stem(255 - std::string(".transient.wav").size(), 'k');
  // ".transient.wav" has 14 characters, so the base has 241 and the transient stem's name exactly
  // 255. A temporary name made by adding to the final one would be too long to create.
  const std::string input = MakeInput(stem + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.3);
  const ToolResult result = RunTool(kTool, {input, "-q"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // 0.3 s at 44100 Hz.
  EXPECT_EQ(ReadSoundFile(folder_ / (stem + ".transient.wav")).info.frames, 13230);
}

TEST_F(SplitTool, SignalsExitWith128PlusTheirNumber) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    ToolLaunch launch;
    launch.endless_input = true;
    launch.signal = signal_number;
    // This folder does not exist when the tool starts, so the signal has to wait until the tool
    // has made it and begun to write.
    launch.signal_once_writing_into = folder_ / "new/stems";
    // The folder -o creates goes again with the unfinished stems.
    const ToolResult result = RunTool(kTool, {"-", "-o", folder_ / "new/stems"}, launch);
    // SIGTERM is 15 and SIGHUP is 1, giving 143 and 129.
    EXPECT_EQ(result.exit_code, 128 + signal_number) << result.exit_code << " " << result.err;
    // The input comes from standard input and leaves no file here, so an empty listing means that
    // "new", the outer of the two created folders, is gone too.
    EXPECT_TRUE(folder_.List().empty());
  }
}

TEST_F(SplitTool, AFolderMadeForAFailedRunIsRemoved) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 10.0);
  ToolLaunch launch;
  // The same limit as in the failed write above: below the 3528000 bytes of a stem, so the run
  // fails after the folders have been made.
  launch.file_size_limit = 2 << 20;
  const ToolResult result = RunTool(kTool, {input, "-o", folder_ / "new/deeper"}, launch);
  EXPECT_EQ(result.exit_code, 1);
  // Both created levels must go; removing "deeper" alone would leave "new" in the listing.
  EXPECT_EQ(folder_.List(), (std::vector<std::string>{"take.wav"}));
}

TEST_F(SplitTool, HelpListsEveryExitStatus) {
  const ToolResult help = RunTool(kTool, {"--help"});
  // The spaces on both sides keep the numbers apart: "  1 " does not match the start of "  128+N
  // ". The 143 is 128 + 15.
  for (const char* status : {"  0 ", "  1 ", "  2 ", "  128+N ", "143 for SIGTERM"}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace split
