// brindle-split leaves no unfinished file behind, whatever ends it: signals
// remove them at once, and a later run removes what a killed one left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/split/TempFolder.h"
#include "tests/split/TestSignals.h"
#include "tests/split/ToolRunner.h"

namespace split {
namespace {

using testing::RunTool;
using testing::TempFolder;
using testing::ToolLaunch;
using testing::ToolResult;

const std::string kTool = BRINDLE_SPLIT_PATH;

class SplitCleanup : public ::testing::Test {
 protected:
  std::string MakeInput(const std::string& name, int format, int channels, double seconds) {
    const std::string path = folder_ / name;
    EXPECT_TRUE(testing::WriteSoundFile(path, format, channels, 44100,
                                        testing::ClicksOverTone(channels, 44100, seconds)));
    return path;
  }
  // Stops a run on an input that never ends, once it writes into `out`.
  ToolResult StopMidWay(int signal_number, const std::string& out) {
    ToolLaunch launch;
    launch.endless_input = true;
    launch.signal = signal_number;
    launch.signal_once_writing_into = out;
    return RunTool(kTool, {"-", "-o", out}, launch);
  }
  TempFolder folder_;
};

TEST_F(SplitCleanup, EverySignalThatEndsTheRunRemovesItsTemporaries) {
  mkdir((folder_ / "out").c_str(), 0755);
  for (const int signal_number : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU}) {
    const ToolResult result = StopMidWay(signal_number, folder_ / "out");
    // Ended by the signal itself, so the shell's status is 128 + N.
    EXPECT_EQ(result.signal, signal_number) << strsignal(signal_number) << ": " << result.err;
    EXPECT_EQ(TempFolder::List(folder_ / "out"), std::vector<std::string>{})
        << strsignal(signal_number);
  }
}

TEST_F(SplitCleanup, AReaderThatGoesEndsTheRunWithoutLeftovers) {
  // `--json ... | head -c 20`: the first summary meets a closed pipe while
  // the other input is still being written.
  mkdir((folder_ / "out").c_str(), 0755);
  const std::string short_input = MakeInput("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.1);
  ToolLaunch launch;
  launch.endless_input = true;
  launch.output_reader_gone = true;
  const ToolResult result = RunTool(kTool, {"--json", short_input, "-", "-o", folder_ / "out"}, launch);
  EXPECT_EQ(result.signal, SIGPIPE) << result.exit_code << " " << result.err;
  for (const std::string& name : TempFolder::List(folder_ / "out")) {
    EXPECT_NE(name[0], '.') << name;
  }
}

TEST_F(SplitCleanup, AFileSizeLimitIsAFailedWriteNotAnEnd) {
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 10.0);
  mkdir((folder_ / "out").c_str(), 0755);
  ToolLaunch launch;
  launch.file_size_limit = 2 << 20;
  launch.file_size_signal = true;
  const ToolResult result = RunTool(kTool, {input, "-o", folder_ / "out"}, launch);
  EXPECT_EQ(result.exit_code, 1) << result.signal;
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  EXPECT_EQ(TempFolder::List(folder_ / "out"), std::vector<std::string>{});
}

TEST_F(SplitCleanup, TheNextRunRemovesWhatAKilledRunLeft) {
  const std::string out = folder_ / "out";
  mkdir(out.c_str(), 0755);
  const ToolResult killed = StopMidWay(SIGKILL, out);
  ASSERT_EQ(killed.signal, SIGKILL);
  const std::vector<std::string> left = TempFolder::List(out);
  ASSERT_FALSE(left.empty()) << "nothing was being written when the run was killed";
  // Aged past the moment a live run needs to lock its files.
  const timespec long_ago[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
  for (const std::string& name : left) utimensat(AT_FDCWD, (out + "/" + name).c_str(), long_ago, 0);
  // Another program's temporary of the same shape stays.
  std::ofstream(out + "/.kick.wav.Ab12Cd") << "rsync's";
  utimensat(AT_FDCWD, (out + "/.kick.wav.Ab12Cd").c_str(), long_ago, 0);

  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.3);
  const ToolResult rerun = RunTool(kTool, {input, "-o", out});
  ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_EQ(TempFolder::List(out), (std::vector<std::string>{".kick.wav.Ab12Cd", "take.sustain.wav",
                                                             "take.transient.wav"}));
  for (const std::string& name : left) {
    EXPECT_NE(rerun.err.find("note: removed \"" + out + "/" + name + "\", an unfinished file"),
              std::string::npos)
        << rerun.err;
  }
}

TEST_F(SplitCleanup, RunsIntoOneFolderNeverMixTheirPairs) {
  // Two runs with different settings: whichever names its stems last, the
  // folder holds one run's pair, which adds up to the input exactly.
  const std::string input = MakeInput("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.3);
  const testing::SoundFile in = testing::ReadSoundFile(input);
  const std::string out = folder_ / "out";
  int mixed = 0;
  for (int attempt = 0; attempt < 30; ++attempt) {
    std::thread first([&] { RunTool(kTool, {input, "-q", "-o", out, "--attack", "1"}); });
    std::thread second([&] { RunTool(kTool, {input, "-q", "-o", out, "--attack", "80"}); });
    first.join();
    second.join();
    const testing::SoundFile t = testing::ReadSoundFile(out + "/take.transient.wav");
    const testing::SoundFile s = testing::ReadSoundFile(out + "/take.sustain.wav");
    ASSERT_EQ(t.samples.size(), in.samples.size());
    ASSERT_EQ(s.samples.size(), in.samples.size());
    for (size_t i = 0; i < in.samples.size(); ++i) {
      if (t.samples[i] + s.samples[i] != in.samples[i]) {
        ++mixed;
        break;
      }
    }
  }
  EXPECT_EQ(mixed, 0) << "pairs of two runs mixed";
}

}  // namespace
}  // namespace split
