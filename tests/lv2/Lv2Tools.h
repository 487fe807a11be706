#pragma once

// Running the real LV2 tools and hosts from tests: commands with a time bound and
// their output, a temporary folder, and an install of the bundle under a prefix.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lv2test {

struct CommandResult {
  int status = -1;  // the exit status; 124 when the time bound stopped it
  std::string output;  // stdout and stderr together
};

// Runs `command` through the shell with `environment` ("NAME=value ...") and at
// most `seconds` seconds, with `input` on its stdin.
CommandResult RunCommand(const std::string& command, const std::string& environment = "",
                         int seconds = 60, const std::string& input = "");
std::string Quoted(const std::string& text);
bool HaveProgram(const char* name);

// A folder under /tmp of the test's own, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A program started in the background and stopped (that one process only) with the object.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& arguments, const std::string& log_file);
  ~BackgroundProcess();
  bool Running() const;

 private:
  pid_t pid_ = -1;
};

// A JACK server of a test's own (the dummy driver, no real-time scheduling), up and
// taking clients. One that dies or does not answer within ten seconds (a busy
// machine, another server starting beside it) is started again under a new name,
// three times at most; Log() then says what the last one printed.
class JackServer {
 public:
  JackServer(const std::filesystem::path& folder, const std::string& stem);
  bool Up() const { return up_; }
  const std::string& Name() const { return name_; }
  std::string Log() const;

 private:
  std::unique_ptr<BackgroundProcess> process_;
  std::filesystem::path log_;
  std::string name_;
  bool up_ = false;
};

// `cmake --install` of the LV2 component of this build under `prefix`.
bool InstallBundle(const std::filesystem::path& prefix, std::string* output);
// The LV2 schemas lv2-dev installs (the Turtle files of the core and extension bundles).
std::vector<std::string> Lv2Schemas();

}  // namespace lv2test
