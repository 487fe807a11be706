// brindle-split end to end: stems whose format cannot hold the input are
// refused unless accepted, and what was accepted is reported as measured on
// the files written; the run options around them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
using testing::ToolResult;

const std::string kTool = BRINDLE_SPLIT_PATH;

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The number after `key` in a JSON line, or NaN.
double NumberAfter(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return std::nan("");
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// The largest |transient + sustain - input| of written files, and how many
// stem samples sit at full scale of a 16 or 24 bit grid.
double SumError(const SoundFile& in, const SoundFile& t, const SoundFile& s) {
  double worst = 0.0;
  for (size_t i = 0; i < in.samples.size(); ++i) {
    const double a = i < t.samples.size() ? t.samples[i] : 0.0;
    const double b = i < s.samples.size() ? s.samples[i] : 0.0;
    worst = std::max(worst, std::fabs(in.samples[i] - a - b));
  }
  return worst;
}

class SplitStemFit : public ::testing::Test {
 protected:
  // The test tone scaled to `peak`; float WAVs carry a PEAK chunk unless told not to.
  std::string MakeInput(const std::string& name, int format, double peak, bool peak_chunk = true,
                        double seconds = 0.5) {
    std::vector<double> samples = testing::ClicksOverTone(2, 44100, seconds);
    const double scale = peak / testing::PeakOf(samples);
    for (double& sample : samples) sample *= scale;
    const std::string path = folder_ / name;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file == nullptr) return path;
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, peak_chunk ? SF_TRUE : SF_FALSE);
    sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);
    return path;
  }

  TempFolder folder_;
};

struct Refusal {
  const char* name;
  int format;
  double peak;
  bool peak_chunk;
  std::vector<std::string> options;
  std::vector<std::string> messages;  // each inside the one line
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class SplitStemFitRefuses : public SplitStemFit, public ::testing::WithParamInterface<Refusal> {};

// Known from the header, or found at the first sample: either way one line,
// status 1, and no stem, temporary or folder of the run left behind.
TEST_P(SplitStemFitRefuses, NamingTheChoices) {
  const Refusal& c = GetParam();
  const std::string name = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? "in.mp3" : "in.wav";
  const std::string input = MakeInput(name, c.format, c.peak, c.peak_chunk);
  std::vector<std::string> args = {input, "-o", folder_ / "new/stems"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ToolResult result = RunTool(kTool, args);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  for (const std::string& message : c.messages) {
    EXPECT_NE(result.err.find(message), std::string::npos) << message << " in " << result.err;
  }
  EXPECT_EQ(folder_.List(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStemFitRefuses,
    ::testing::Values(
        Refusal{"fewer_bits_from_24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.8, true, {"--format", "16"},
                {"holds 24 bit samples, which 16 bit stems would round", "(--format 24)",
                 "--allow-fewer-bits", "--dither adds TPDF dither"}},
        Refusal{"integers_from_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.8, true, {"--format", "24"},
                {"holds 32 bit float samples, which 24 bit stems would round", "--format float"}},
        Refusal{"flac_from_32_bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 0.8, true, {"--type", "flac"},
                {"holds 32 bit samples, which 24 bit stems would round", "(--type wav --format 32)"}},
        Refusal{"flac_from_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.8, true, {"--type", "flac"},
                {"which 24 bit stems would round", "--type wav --format float"}},
        Refusal{"hot_float_with_its_peak_stated", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.6, true,
                {"--format", "16", "--allow-fewer-bits"},
                {"peaks at 1.600 (+4.08 dBFS, as its header states)", "16 bit PCM stems cannot hold",
                 "--format float", "--allow-clipping"}},
        Refusal{"hot_float_found_while_writing", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.6, false,
                {"--format", "24", "--allow-fewer-bits"},
                {"go beyond full scale (first at", "none were written", "--allow-clipping"}},
        // A decoded MP3 goes beyond full scale where its source did.
        Refusal{"hot_mp3_into_integers", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1.3, false,
                {"--format", "16"},
                {"holds decoded (32 bit float) samples, which 16 bit stems would round"}},
        Refusal{"hot_mp3_into_integers_accepting_fewer_bits", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                1.3, false, {"--format", "16", "--allow-fewer-bits"},
                {"the stems of", "go beyond full scale (first at", "--format float"}},
        Refusal{"hot_float_into_mp3", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.15, false, {"--type", "mp3"},
                {"go beyond full scale", "Layer III stems keep only for players that decode to floats",
                 "--type wav --format float", "--allow-clipping"}}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(SplitStemFit, AcceptedClippingIsCountedAndTheSumErrorMeasured) {
  const std::string input = MakeInput("hot.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.6);
  const ToolResult result = RunTool(kTool, {input, "--json", "-o", folder_ / "out", "--format", "16",
                                            "--allow-fewer-bits", "--allow-clipping"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const SoundFile in = ReadSoundFile(input);
  const SoundFile t = ReadSoundFile(folder_ / "out/hot.transient.wav");
  const SoundFile s = ReadSoundFile(folder_ / "out/hot.sustain.wav");
  const double measured = SumError(in, t, s);
  EXPECT_GT(measured, 0.5);
  EXPECT_NEAR(NumberAfter(result.out, "largest_sum_error"), measured, 1e-6) << result.out;
  EXPECT_GT(NumberAfter(result.out, "clipped_samples"), 100) << result.out;
  EXPECT_NE(result.out.find("\"warnings\":[\"" ), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("warning: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("went beyond full scale, and were held there"), std::string::npos)
      << result.err;
}

TEST_F(SplitStemFit, FewerBitsAcceptedSayWithinHowMuchTheStemsAddUp) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.8);
  const SoundFile in = ReadSoundFile(input);
  std::vector<std::string> outputs;
  for (const char* accept : {"--allow-fewer-bits", "--dither"}) {
    const std::string out = folder_ / (std::string("out") + accept);
    const ToolResult result = RunTool(kTool, {input, "--json", "-o", out, "--format", "16", accept});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const SoundFile t = ReadSoundFile(out + "/take.transient.wav");
    const SoundFile s = ReadSoundFile(out + "/take.sustain.wav");
    EXPECT_EQ(t.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const double measured = SumError(in, t, s);
    // Within half a 16 bit step rounded, a step and a half dithered.
    EXPECT_GT(measured, 1e-6);
    EXPECT_LT(measured, 1.5 / 32768.0 + 1e-12);
    EXPECT_NEAR(NumberAfter(result.out, "largest_sum_error"), measured, 1e-9) << result.out;
    EXPECT_NE(result.out.find("round its 24 bit samples"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"warnings\":[]"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(std::string("\"dithered\":") +
                              (accept == std::string("--dither") ? "true" : "false")),
              std::string::npos)
        << result.out;
    outputs.push_back(testing::ReadText(out + "/take.sustain.wav"));
  }
  EXPECT_NE(outputs[0], outputs[1]);
  // Dither too gives the same bytes for the same input.
  ASSERT_EQ(RunTool(kTool, {input, "-q", "-o", folder_ / "again", "--format", "16", "--dither"}).exit_code, 0);
  EXPECT_EQ(testing::ReadText(folder_ / "again/take.sustain.wav"), outputs[1]);
}

TEST_F(SplitStemFit, AShapedFileIsDitheredToo) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.8);
  EXPECT_EQ(RunTool(kTool, {input, "--shape", "--format", "16", "-o", folder_ / "r"}).exit_code, 1);
  const ToolResult rounded =
      RunTool(kTool, {input, "--shape", "--json", "--format", "16", "--allow-fewer-bits", "-o", folder_ / "r"});
  const ToolResult dithered =
      RunTool(kTool, {input, "--shape", "--json", "--format", "16", "--dither", "-o", folder_ / "d"});
  ASSERT_EQ(rounded.exit_code, 0) << rounded.err;
  ASSERT_EQ(dithered.exit_code, 0) << dithered.err;
  EXPECT_NE(dithered.out.find("\"dithered\":true"), std::string::npos) << dithered.out;
  EXPECT_NE(testing::ReadText(folder_ / "r/take.shaped.wav"), testing::ReadText(folder_ / "d/take.shaped.wav"));
  // At 0 dB the shaped file is the input rounded: within a step and a half, dithered.
  const SoundFile in = ReadSoundFile(input);
  const SoundFile shaped = ReadSoundFile(folder_ / "d/take.shaped.wav");
  ASSERT_EQ(shaped.samples.size(), in.samples.size());
  double worst = 0.0;
  for (size_t i = 0; i < in.samples.size(); ++i) worst = std::max(worst, std::fabs(shaped.samples[i] - in.samples[i]));
  EXPECT_GT(worst, 0.5 / 32768.0);
  EXPECT_LE(worst, 1.5 / 32768.0 + 1e-12);
}

TEST_F(SplitStemFit, LossyStemsReportTheErrorOfTheirDecodedSum) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.8);
  const ToolResult result = RunTool(kTool, {input, "-v", "--type", "mp3", "-o", folder_ / "out"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const SoundFile in = ReadSoundFile(input);
  const double measured = SumError(in, ReadSoundFile(folder_ / "out/take.transient.mp3"),
                                   ReadSoundFile(folder_ / "out/take.sustain.mp3"));
  EXPECT_GT(measured, 1e-3);
  const size_t at = result.out.find("largest sum error (decoded): ");
  ASSERT_NE(at, std::string::npos) << result.out;
  EXPECT_NEAR(std::strtod(result.out.c_str() + at + 29, nullptr), measured, measured * 0.01)
      << result.out;
  EXPECT_NE(result.err.find("note: the MPEG-1/2 Audio, MPEG Layer III stems of"), std::string::npos)
      << result.err;
  // Nothing but the stems is left: the input's copy they were measured against goes.
  EXPECT_EQ(TempFolder::List(folder_ / "out"),
            (std::vector<std::string>{"take.sustain.mp3", "take.transient.mp3"}));
  const ToolResult json = RunTool(kTool, {input, "--json", "--type", "mp3", "-o", folder_ / "j"});
  EXPECT_NE(json.out.find("\"lossy\":true"), std::string::npos) << json.out;
  // From a pipe, which cannot be read twice, the measure is the same.
  testing::ToolLaunch piped;
  piped.input_file = input;
  piped.input_through_pipe = true;
  const ToolResult streamed =
      RunTool(kTool, {"-", "--name", "take", "--json", "--type", "mp3", "-o", folder_ / "p"}, piped);
  ASSERT_EQ(streamed.exit_code, 0) << streamed.err;
  EXPECT_NEAR(NumberAfter(streamed.out, "largest_sum_error"), NumberAfter(json.out, "largest_sum_error"),
              1e-12)
      << streamed.out;
  EXPECT_EQ(TempFolder::List(folder_ / "p"),
            (std::vector<std::string>{"take.sustain.mp3", "take.transient.mp3"}));
}

TEST_F(SplitStemFit, StemsThatHoldTheInputSayNothingMore) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--format", "24"}, {"--format", "float"}}) {
    std::vector<std::string> args = {input, "--json", "-o", folder_ / "out"};
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult result = RunTool(kTool, args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char* part : {"\"clipped_samples\":0,", "\"lossy\":false", "\"notes\":[]",
                             "\"warnings\":[]"}) {
      EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
    }
  }
}

TEST_F(SplitStemFit, SkipExistingLeavesOutOnlyTheInputsWhoseStemsExist) {
  const std::string a = MakeInput("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
  const std::string b = MakeInput("b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
  mkdir((folder_ / "out").c_str(), 0755);
  folder_.WriteText("out/a.sustain.wav", "keep me");
  const ToolResult result = RunTool(kTool, {a, b, "--skip-existing", "-o", folder_ / "out"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("skipped \"" + a + "\": \"" + (folder_ / "out/a.sustain.wav") + "\" exists"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("split \"" + b + "\""), std::string::npos) << result.out;
  EXPECT_EQ(testing::ReadText(folder_ / "out/a.sustain.wav"), "keep me");
  EXPECT_EQ(TempFolder::List(folder_ / "out"),
            (std::vector<std::string>{"a.sustain.wav", "b.sustain.wav", "b.transient.wav"}));
  const ToolResult json = RunTool(kTool, {a, b, "--skip-existing", "--json", "-o", folder_ / "out"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(Lines(json.out), 2u) << json.out;
  EXPECT_NE(json.out.find("{\"input\":\"" + a + "\",\"ok\":true,\"skipped\":true,\"existing\":["),
            std::string::npos)
      << json.out;
  // -n still stops the whole run.
  EXPECT_EQ(RunTool(kTool, {a, b, "-n", "-o", folder_ / "out"}).exit_code, 1);
}

// The "run:" line of -v: how many inputs at a time, and threads for each.
std::string RunLine(const std::vector<std::string>& args) {
  const ToolResult result = RunTool(kTool, args);
  const size_t at = result.out.find("run: ");
  return at == std::string::npos ? result.err : result.out.substr(at, result.out.find('\n', at) - at);
}

TEST_F(SplitStemFit, WorkersFollowJobsAndTheProcessesCores) {
  std::vector<std::string> inputs;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
    inputs.push_back(MakeInput(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5, true, 0.1));
  }
  const auto run = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = inputs;
    args.insert(args.end(), {"-v", "-o", folder_ / "out"});
    args.insert(args.end(), options.begin(), options.end());
    return RunLine(args);
  };
  EXPECT_NE(run({"-j", "1"}).find("1 at a time, 1 thread for"), std::string::npos) << run({"-j", "1"});
  EXPECT_NE(run({"-j2"}).find("2 at a time, 1 thread for"), std::string::npos) << run({"-j2"});
  EXPECT_NE(run({"--jobs", "7"}).find("3 at a time, 2 threads for"), std::string::npos);
  // One core allowed (as under taskset -c 0): one input at a time.
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::string pinned = run({});
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_NE(pinned.find("1 at a time, 1 thread for"), std::string::npos) << pinned;
}

// Runs the tool with standard output on /dev/full: its status and what it said.
ToolResult RunIntoAFullDisk(const TempFolder& folder, const std::vector<std::string>& args) {
  ToolResult result;
  const std::string err_path = folder / "err";
  const pid_t child = fork();
  if (child == 0) {
    const int full = open("/dev/full", O_WRONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(full, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    testing::ExecTool(kTool, args);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.err = testing::ReadText(err_path);
  return result;
}

TEST_F(SplitStemFit, AnUnwritableStandardOutputFailsTheRun) {
  const std::string input = MakeInput("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5, true, 0.1);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{input, "--json", "-o", folder_ / "out"},
        std::vector<std::string>{input, "-o", folder_ / "out"},
        std::vector<std::string>{"--list-params", "--json"}, std::vector<std::string>{"--help"}}) {
    const ToolResult result = RunIntoAFullDisk(folder_, args);
    EXPECT_EQ(result.exit_code, 1) << args[0];
    EXPECT_NE(result.err.find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << result.err;
  }
}

TEST_F(SplitStemFit, ListParamsWithJsonGivesAnArray) {
  const ToolResult result = RunTool(kTool, {"--list-params", "--json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("[{\"option\":\"--power\",\"name\":\"Power\",\"unit\":\"ms\","
                             "\"minimum\":0,\"maximum\":100,\"default\":10}",
                             0),
            0u)
      << result.out;
  EXPECT_EQ(Lines(result.out), 1u);
  EXPECT_EQ(result.out.substr(result.out.size() - 3), "}]\n");
  const ToolResult shaper = RunTool(kTool, {"--list-params", "--json", "--shape"});
  EXPECT_NE(shaper.out.find("\"choices\":[\"Mix\",\"Transient\",\"Sustain\"]"), std::string::npos)
      << shaper.out;
}

}  // namespace
}  // namespace split
