// The order checks of HostCallWatch, in a process of their own with the
// diagnostics switched on: each misuse is one line, the right order none.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/plug/HostCallWatch.h"

namespace {

// Standard error while `calls` run, as lines (the queued reports written out at the end).
template <typename Calls>
std::vector<std::string> ReportedBy(Calls calls) {
  // One file per process: ctest runs the cases side by side.
  const std::string path =
      ::testing::TempDir() + "host-call-watch-" + std::to_string(getpid()) + ".txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  calls();
  plug::diagnostics::Flush();
  std::fflush(stderr);
  dup2(saved, 2);
  close(file);
  close(saved);
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::remove(path.c_str());
  return lines;
}

class HostCallWatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before anything in this process asks: the variable is read once.
    setenv("BRINDLE_DEBUG", "1", 1);
    ASSERT_TRUE(plug::diagnostics::Enabled());
  }
  plug::HostCallWatch watch;
};

TEST_F(HostCallWatchTest, TheOrderHostsMustKeepReportsNothing) {
  const auto lines = ReportedBy([&] {
    watch.SetupCall("setup");
    watch.Activation("activate", true);
    { plug::HostCallWatch::Processing block(watch, "process"); }
    watch.Activation("deactivate", false);
    watch.SetupCall("setup again");
  });
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(HostCallWatchTest, EachCallOutOfOrderIsOneLine) {
  const auto lines = ReportedBy([&] {
    { plug::HostCallWatch::Processing block(watch, "process"); }  // not active yet
    watch.Activation("activate", true);
    watch.SetupCall("setup");  // while active
    {
      plug::HostCallWatch::Processing block(watch, "process");
      watch.Activation("deactivate", false);  // during the block
    }
  });
  const std::vector<std::string> expected = {
      "brindle: process: host misuse: processing while not active",
      "brindle: setup: host misuse: setup call while active",
      "brindle: deactivate: host misuse: called during a processing call",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
