// brindle-split on several inputs at once, folders, standard input, and the
// summaries for people and scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "BrindleVersion.h"
#include "tests/split/TempFolder.h"
#include "tests/split/TestSignals.h"
#include "tests/split/ToolRunner.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

using testing::ReadSoundFile;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolLaunch;
using testing::ToolResult;

// The path comes from the build. The tests start the finished program as a separate process and
// judge it by its exit status, its two output streams and the files it leaves.
const std::string kTool = BRINDLE_SPLIT_PATH;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Gives each test a temporary folder of its own, so inputs and stems of one test cannot meet those
// of another.
class SplitBatch : public ::testing::Test {
 protected:
  // The name may contain subfolders, but they must exist already. The default 0.4 s at 44100 Hz
  // makes 17640 frames.
  std::string MakeInput(const std::string& name, int channels = 1, double seconds = 0.4) {
    const std::string path = folder_ / name;
    EXPECT_TRUE(testing::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 44100,
                                        testing::ClicksOverTone(channels, 44100, seconds)));
    return path;
  }
  TempFolder folder_;
};

// The broken file stands between two good ones, so the stems of b.wav prove that the run went on
// after the failure.
TEST_F(SplitBatch, SplitsEveryInputAndGoesOnPastAFailure) {
  const std::string a = MakeInput("a.wav");
  const std::string b = MakeInput("b.wav", 2);
  folder_.WriteText("broken.wav", "not audio");
  const ToolResult result =
      RunTool(kTool, {a, folder_ / "broken.wav", b, "-o", folder_ / "stems"});
  // One failed input is enough for status 1, even though the other two were split.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err;
  EXPECT_NE(result.err.find("broken.wav\" is not an audio file"), std::string::npos) << result.err;
  EXPECT_EQ(TempFolder::List(folder_ / "stems"),
            (std::vector<std::string>{"a.sustain.wav", "a.transient.wav", "b.sustain.wav",
                                      "b.transient.wav"}));
  EXPECT_EQ(Count(result.out, "split \""), 2u) << result.out;
  // All well: status 0.
  EXPECT_EQ(RunTool(kTool, {a, b, "-q", "-o", folder_ / "again"}).exit_code, 0);
}

// With a single folder given, paths in the output are relative to it: kit/toms/low.wav ends up in
// out/toms, with no "kit" level in between.
TEST_F(SplitBatch, WalksFoldersKeepingTheirLayoutUnderTheOutputFolder) {
  mkdir((folder_ / "kit").c_str(), 0755);
  mkdir((folder_ / "kit/toms").c_str(), 0755);
  MakeInput("kit/kick.wav");
  MakeInput("kit/toms/low.wav");
  folder_.WriteText("kit/notes.txt", "not audio, left alone");
  folder_.WriteText("kit/.hidden.wav", "left alone");
  // Stems and shaped files of an earlier run beside the inputs are not split again.
  MakeInput("kit/kick.transient.wav");
  MakeInput("kit/kick.shaped.wav");
  // The walk meets five files besides the two to be split or in their subfolder; had
  // kick.transient.wav been taken as an input, a kick.transient.sustain.wav would show up in the
  // listing below.
  const ToolResult result = RunTool(kTool, {"-r", folder_ / "kit", "-o", folder_ / "out"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // -q keeps notes to itself, these too.
  EXPECT_EQ(RunTool(kTool, {"-rq", folder_ / "kit", "-o", folder_ / "quiet"}).err, "");
  EXPECT_EQ(TempFolder::List(folder_ / "out"),
            (std::vector<std::string>{"kick.sustain.wav", "kick.transient.wav", "toms"}));
  EXPECT_EQ(TempFolder::List(folder_ / "out/toms"),
            (std::vector<std::string>{"low.sustain.wav", "low.transient.wav"}));
  // A folder without -r is an error of its own.
  const ToolResult plain = RunTool(kTool, {folder_ / "kit"});
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_NE(plain.err.find("-r splits"), std::string::npos) << plain.err;
}

// Standard input has no file name, so --name supplies the stem name. It is given without an
// extension, and the stems still get the .wav of the input's format.
TEST_F(SplitBatch, ReadsStandardInputUnderTheGivenName) {
  const std::string input = MakeInput("take.wav", 2);
  ToolLaunch launch;
  launch.input_file = input;
  const ToolResult result =
      RunTool(kTool, {"-", "--name", "kick", "-qo", folder_ / "out"}, launch);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(TempFolder::List(folder_ / "out"),
            (std::vector<std::string>{"kick.sustain.wav", "kick.transient.wav"}));
  EXPECT_EQ(ReadSoundFile(folder_ / "out/kick.sustain.wav").info.frames,
            ReadSoundFile(input).info.frames);
}

TEST_F(SplitBatch, APipeOfUnknownLengthIsNoTruncatedFile) {
  // A WAV as a program writes it to a pipe: both sizes all ones.
  std::string wav = testing::ReadText(MakeInput("take.wav", 2, 0.5));
  const std::string all_ones = "\xff\xff\xff\xff";
  // In a WAV file the RIFF size occupies bytes 4 to 7, and the size of the data chunk follows its
  // "data" tag. A writer that cannot seek back leaves such placeholders, which must not be read as
  // a promise of missing frames.
  wav.replace(4, 4, all_ones);
  wav.replace(wav.find("data") + 4, 4, all_ones);
  folder_.WriteText("streamed.wav", wav);
  ToolLaunch launch;
  launch.input_through_pipe = true;
  launch.input_file = folder_ / "streamed.wav";
  const ToolResult streamed = RunTool(kTool, {"-", "-qo", folder_ / "a"}, launch);
  ASSERT_EQ(streamed.exit_code, 0) << streamed.err;
  EXPECT_EQ(streamed.err, "");
  // Without --name the stems are called "stdin". 0.5 s at 44100 Hz are 22050 frames, so the data
  // was read to its real end.
  EXPECT_EQ(ReadSoundFile(folder_ / "a/stdin.sustain.wav").info.frames, 22050);
  // A whole header with the data cut short is.
  folder_.WriteText("cut.wav", testing::ReadText(folder_ / "take.wav").substr(0, 44 + 4000));
  // The cut file keeps its 44 header bytes and 4000 bytes of data. At 4 bytes a frame, two
  // channels of 16 bits, that is 1000 frames of the 22050 announced.
  launch.input_file = folder_ / "cut.wav";
  const ToolResult cut = RunTool(kTool, {"-", "-qo", folder_ / "b"}, launch);
  // A shortened input is split as far as it goes, with status 0. The warning appears in spite of
  // -q, which silences notes but not this.
  ASSERT_EQ(cut.exit_code, 0) << cut.err;
  EXPECT_NE(cut.err.find("ends after 1000 of the 22050 frames"), std::string::npos) << cut.err;
}

TEST_F(SplitBatch, StreamsAreReadOnceInAnyFormat) {
  // FLAC must be seeked, so a stream of it is kept in a temporary file; the
  // stems are those of the file itself.
  const std::string flac = folder_ / "take.flac";
  ASSERT_TRUE(testing::WriteSoundFile(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100,
                                      testing::ClicksOverTone(2, 44100, 0.5)));
  ASSERT_EQ(RunTool(kTool, {flac, "-q", "-o", folder_ / "file"}).exit_code, 0);
  // The stems keep the FLAC format of the input. These samples are the yardstick for both streamed
  // runs below.
  const std::vector<double> expected = ReadSoundFile(folder_ / "file/take.sustain.flac").samples;

  ToolLaunch piped;
  piped.input_file = flac;
  piped.input_through_pipe = true;
  const ToolResult from_pipe = RunTool(kTool, {"-", "--name", "take", "-q", "-o", folder_ / "pipe"}, piped);
  ASSERT_EQ(from_pipe.exit_code, 0) << from_pipe.err;
  EXPECT_EQ(ReadSoundFile(folder_ / "pipe/take.sustain.flac").samples, expected);

  // A named pipe (as <(...) gives) is opened once, whatever the format.
  const std::string fifo = folder_ / "live.flac";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a named pipe for writing blocks until someone opens it for reading, so the writer
  // needs a thread of its own while the tool runs. It delivers the bytes a single time, which
  // leaves nothing for a second opening by the tool.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << testing::ReadText(flac); });
  const ToolResult from_fifo = RunTool(kTool, {fifo, "-q", "-o", folder_ / "fifo"});
  writer.join();
  ASSERT_EQ(from_fifo.exit_code, 0) << from_fifo.err;
  EXPECT_EQ(ReadSoundFile(folder_ / "fifo/live.sustain.flac").samples, expected);
}

// The missing file gets an object as well, with "ok" false and the error, so a script can match
// results to inputs. Each object ends with a newline, hence two lines for two inputs, while the
// exit status is still 1.
TEST_F(SplitBatch, JsonGivesOneObjectPerInput) {
  const std::string a = MakeInput("a.wav", 2);
  const ToolResult result =
      RunTool(kTool, {"--json", a, folder_ / "missing.wav", "-o", folder_ / "out"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(Count(result.out, "\n"), 2u) << result.out;
  for (const char* part :
       {"{\"input\":\"" , "\"ok\":true", "\"format\":\"WAV (Microsoft), Signed 16 bit PCM\"",
        "\"channels\":2", "\"sample_rate\":44100", "\"frames\":17640", "\"transient\":{\"path\":",
        "\"largest_sum_error\":0,", "\"warnings\":[]", "\"ok\":false,\"error\":\"cannot open"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
  }
}

TEST_F(SplitBatch, VerboseShowsTheSettingsAndStatistics) {
  // --attack is given along with the preset, and the settings line must show the value in force,
  // 20.0 ms, with its unit.
  const ToolResult result =
      RunTool(kTool, {MakeInput("a.wav"), "-v", "--preset", "Parallel Shaper", "--attack", "20"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const char* part : {"settings: preset \"Parallel Shaper\"; power", "attack 20.0 ms",
                           "transient peak", "largest sum error: 0 (the stems add up exactly)"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
  }
  // With --json, standard output holds nothing but the objects.
  const ToolResult json = RunTool(kTool, {folder_ / "a.wav", "-v", "--json", "-o", folder_ / "j"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  // The output must begin with the object and hold one line. The settings that -v adds go to
  // standard error instead, so that a script can parse standard output as it is.
  EXPECT_EQ(json.out.rfind("{\"input\":", 0), 0u) << json.out;
  EXPECT_EQ(Count(json.out, "\n"), 1u) << json.out;
  EXPECT_NE(json.err.find("settings: "), std::string::npos) << json.err;
}

TEST_F(SplitBatch, VersionIsTheProjects) {
  const ToolResult result = RunTool(kTool, {"--version"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "brindle-split " BRINDLE_VERSION_STRING "\n");
}

TEST_F(SplitBatch, OneProgressLineFittedToANarrowTerminal) {
  std::vector<std::string> args = {"-o", folder_ / "out"};
  // Three inputs of 20 s keep the tool busy long enough to draw its progress, and the count "/3
  // files" needs more than one file.
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) args.push_back(MakeInput(name, 2, 20.0));
  const testing::TerminalRun run = testing::RunOnTerminal(kTool, args, 40);
  const std::string& seen = run.seen;
  ASSERT_TRUE(run.exited_ok) << seen;
  EXPECT_NE(seen.find("/3 files ["), std::string::npos) << seen;
  // Every redraw stays short of the last column, so the terminal never wraps it.
  for (size_t at = seen.find('\r'); at != std::string::npos; at = seen.find('\r', at + 1)) {
    // A redraw starts after a carriage return and ends at the next one, at a newline or at an
    // escape sequence, whose bytes take no columns.
    const size_t end = seen.find_first_of("\r\n\033", at + 1);
    // If no such end follows, the length stays npos and substr takes the rest of the text.
    // Otherwise a return at 10 and an end at 45 give 34 characters.
    const std::string line = seen.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    EXPECT_LT(line.size(), 40u) << line;
  }
}

TEST_F(SplitBatch, PlotsALanePerChannel) {
  const std::string input = MakeInput("take.wav", 2, 1.0);
  ASSERT_EQ(RunTool(kTool, {input, "-q", "--plot", folder_ / "p.svg"}).exit_code, 0);
  const std::string svg = testing::ReadText(folder_ / "p.svg");
  // One path for each signal and channel: input, transient and sustain, times two channels, make
  // six.
  EXPECT_EQ(Count(svg, "<path "), 6u);
  for (const char* label : {">input, channel 1<", ">sustain (output 1), channel 2<",
                            "channel by channel"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
}

// Following links to folders could run in circles or leave the tree the user named. A link to a
// file carries neither risk and is split like a file.
TEST_F(SplitBatch, RecursionFollowsNoLinkToAFolderAndSaysSo) {
  mkdir((folder_ / "kit").c_str(), 0755);
  mkdir((folder_ / "elsewhere").c_str(), 0755);
  MakeInput("kit/kick.wav");
  MakeInput("elsewhere/snare.wav");
  // Link targets are resolved from the folder that holds the link, so ".." here is the parent of
  // kit, which contains kit again.
  symlink("..", (folder_ / "kit/up").c_str());                              // a loop
  symlink("../elsewhere", (folder_ / "kit/more").c_str());                  // another tree
  symlink("../elsewhere/snare.wav", (folder_ / "kit/snare.wav").c_str());  // a file: split
  const ToolResult result = RunTool(kTool, {"-r", folder_ / "kit", "-o", folder_ / "out"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // -q keeps notes to itself, these too.
  EXPECT_EQ(RunTool(kTool, {"-rq", folder_ / "kit", "-o", folder_ / "quiet"}).err, "");
  // The linked snare is filed under the link's own place in kit, not under the folder its target
  // lives in.
  EXPECT_EQ(TempFolder::List(folder_ / "out"),
            (std::vector<std::string>{"kick.sustain.wav", "kick.transient.wav", "snare.sustain.wav",
                                      "snare.transient.wav"}));
  for (const char* link : {"kit/more", "kit/up"}) {
    // The / operator binds tighter than +, so the full path of the link is built first and then
    // placed between the quotes.
    EXPECT_NE(result.err.find("note: -r follows no link to a folder: \"" + folder_ / link +
                              "\" left out"),
              std::string::npos)
        << result.err;
  }
}

// Both folders hold a kick.wav, so with more than one folder given their names become subfolders
// of the output. Without that level the two pairs of stems would share the same paths.
TEST_F(SplitBatch, RecursionTellsEarlierOutputsFromSamplesAndKeepsFolderNames) {
  for (const char* name : {"kitA", "kitB"}) mkdir((folder_ / name).c_str(), 0755);
  MakeInput("kitA/kick.wav");
  MakeInput("kitB/kick.wav", 2);
  // A sample named like a stem, with neither input nor partner beside it, is the user's.
  MakeInput("kitA/piano.sustain.wav");
  // Stems of an earlier run, beside their partner, are not.
  MakeInput("kitB/tom.transient.wav");
  MakeInput("kitB/tom.sustain.wav");
  // The run is verbose because the reasons for leaving out earlier outputs are checked at the end.
  const ToolResult result =
      RunTool(kTool, {"-rv", folder_ / "kitA", folder_ / "kitB", "-o", folder_ / "out"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(TempFolder::List(folder_ / "out"), (std::vector<std::string>{"kitA", "kitB"}));
  // The sample is an ordinary input, so its whole name is kept and extended: piano.sustain.wav
  // gives piano.sustain.sustain.wav and piano.sustain.transient.wav.
  EXPECT_EQ(TempFolder::List(folder_ / "out/kitA"),
            (std::vector<std::string>{"kick.sustain.wav", "kick.transient.wav",
                                      "piano.sustain.sustain.wav", "piano.sustain.transient.wav"}));
  EXPECT_EQ(TempFolder::List(folder_ / "out/kitB"),
            (std::vector<std::string>{"kick.sustain.wav", "kick.transient.wav"}));
  // The kick in kitB was made with two channels and the one in kitA with one, so the channel count
  // tells that the stems were not mixed up.
  EXPECT_EQ(ReadSoundFile(folder_ / "out/kitB/kick.sustain.wav").info.channels, 2);
  // -v says what was left out, and why.
  for (const char* stem : {"tom.sustain.wav", "tom.transient.wav"}) {
    EXPECT_NE(result.err.find("note: \"" + folder_ / "kitB/" + stem + "\" left out: an earlier output"),
              std::string::npos)
        << result.err;
  }
}

TEST_F(SplitBatch, OutputsAndInputsAreComparedAsFilesNotAsText) {
  // Two inputs whose stems are one file however the paths are spelled, and an
  // input that is another's stem: each clash is refused, nothing replaced.
  mkdir((folder_ / "real").c_str(), 0755);
  symlink("real", (folder_ / "link").c_str());
  // Spells the temporary folder as seen from the working directory, for use beside the absolute
  // path of the same place.
  const std::string relative = std::filesystem::relative(folder_.Path()).string();
  struct Case {
    const char* what;
    std::vector<std::string> inputs;
    std::string refused;  // the input refused
    std::string clash;    // and why
  };
  // In the first two cases loop.wav and loop.aiff both lead to real/loop.transient.wav, and the
  // second input is refused. In the third the first input is refused, since its stem would replace
  // a file that is itself an input.
  const std::vector<Case> cases = {
      {"relative and absolute spellings",
       {relative + "/real/loop.wav", folder_ / "real/loop.aiff"}, folder_ / "real/loop.aiff",
       "would write"},
      {"a folder reached through a link",
       {folder_ / "real/loop.wav", folder_ / "link/loop.aiff"}, folder_ / "link/loop.aiff",
       "would write"},
      {"an input that is another's stem",
       {folder_ / "real/loop.wav", folder_ / "real/loop.transient.wav"}, folder_ / "real/loop.wav",
       "would write over the input \"" + folder_ / "real/loop.transient.wav"},
  };
  for (const Case& c : cases) {
    // Empties the folder between cases, as stems left by one case could clash with the inputs of
    // the next. The link leads to the same folder and needs no clearing of its own.
    for (const std::string& name : TempFolder::List(folder_ / "real")) {
      unlink((folder_ / "real/" + name).c_str());
    }
    // Each input of its own length, so that stems tell which input they came from.
    int64_t frames = 4410;
    std::vector<int64_t> lengths;
    for (const std::string& input : c.inputs) {
      const int type = input.find(".aiff") != std::string::npos ? SF_FORMAT_AIFF : SF_FORMAT_WAV;
      ASSERT_TRUE(testing::WriteSoundFile(input, type | SF_FORMAT_PCM_16, 1, 44100,
                                          testing::ClicksOverTone(1, 44100, frames / 44100.0)));
      lengths.push_back(frames);
      frames *= 2;
    }
    std::vector<std::string> args = c.inputs;
    // One output type for both inputs makes the clash: if they kept their own formats, the stems
    // of loop.wav and loop.aiff would differ in extension.
    args.insert(args.end(), {"-q", "--type", "wav"});
    const ToolResult result = RunTool(kTool, args);
    EXPECT_EQ(result.exit_code, 1) << c.what;
    EXPECT_NE(result.err.find(Quoted(c.refused)), std::string::npos) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find(c.clash), std::string::npos) << c.what << ": " << result.err;
    // What was there is intact: the user's file, or the stem of the input split first.
    const bool stem_there = c.clash == "would write";
    EXPECT_EQ(ReadSoundFile(folder_ / "real/loop.transient.wav").info.frames,
              stem_there ? lengths[0] : lengths[1])
        << c.what;
  }
}

}  // namespace
}  // namespace split
