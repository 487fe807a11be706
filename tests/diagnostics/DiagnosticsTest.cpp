// With BRINDLE_DEBUG=1 every host mistake and every swallowed exception is one
// line on standard error; without it the modules write nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A status that is still -1 means the pipe could not be opened, so a test that expects 0 fails
// instead of passing on an empty list of lines.
struct ProbeRun {
  int status = -1;
  std::vector<std::string> lines;  // of standard error
};

ProbeRun RunProbe(const char* environment) {
  // `env -u` first drops any BRINDLE_DEBUG inherited from the caller, and `environment` may then
  // set it again. The redirections work in this order only: standard error goes to the pipe first,
  // then standard output to /dev/null, which leaves standard error alone to be read.
  const std::string command = std::string("env -u BRINDLE_DEBUG ") + environment + " '" +
                              BRINDLE_DIAGNOSTICS_PROBE + "' 2>&1 >/dev/null";
  ProbeRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  // Closed only after reading to the end, so the probe cannot block on a full pipe. The result is
  // a wait status, which is 0 only when the probe exits with 0.
  run.status = pclose(pipe);
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
  return run;
}

TEST(Diagnostics, EachMisuseAndSwallowedExceptionIsOneLineWhenEnabled) {
  const ProbeRun run = RunProbe("BRINDLE_DEBUG=1");
  ASSERT_EQ(run.status, 0);
  // The lines stand in the order of the probe's calls. Whole vectors are compared, so a missing,
  // extra or reordered line fails.
  const std::vector<std::string> expected = {
      "brindle: VST2 setParameter: host misuse: parameter index out of range",
      "brindle: VST2 setSampleRate: host misuse: setup call while active",
      "brindle: VST2 dispatcher: host misuse: not an effect of this module",
      "brindle: IPlugVST3::getBusArrangement: host misuse: bad argument: arr == nullptr",
      "brindle: IPlugVST3::setupProcessing: host misuse: setup call while active",
      "brindle: IPlugVST3::process: host misuse: processing while not active",
      "brindle: probe: failure swallowed: thrown on purpose",
  };
  EXPECT_EQ(run.lines, expected);
}

TEST(Diagnostics, SilentWithoutTheVariableOrWithAnotherValue) {
  for (const char* environment : {"", "BRINDLE_DEBUG=0", "BRINDLE_DEBUG="}) {
    const ProbeRun run = RunProbe(environment);
    EXPECT_EQ(run.status, 0) << environment;
    // `front()` is evaluated only when the expectation fails, which is when there is a first line.
    EXPECT_TRUE(run.lines.empty()) << environment << ": " << run.lines.front();
  }
}

}  // namespace
