/*
 * Runs outside programs for tests, either to completion through the shell or in the background
 * through posix_spawnp. RunCommand is the base: it passes input and output through files in a
 * TempFolder that lasts for the call, and the JACK probe, the bundle install and the schema
 * listing are built on it. Background processes are tied to object lifetime, so destroying a
 * JackServer also stops its jackd.
 */
#include "tests/lv2/Lv2Tools.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lv2test {

namespace fs = std::filesystem;

// Closes the quotes, adds an escaped quote and reopens them, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

CommandResult RunCommand(const std::string& command, const std::string& environment, int seconds,
                         const std::string& input) {
  TempFolder folder;
  const fs::path log = folder.Path() / "output.log";
  const fs::path stdin_file = folder.Path() / "input.txt";
  // The temporary stream is closed at the end of this statement, so the input is on disk before
  // the shell opens it.
  std::ofstream(stdin_file) << input;
  // The command goes in unquoted and must be one simple command: after a ; or a pipe, the rest
  // would run outside env and timeout. Shell loops therefore go through sh -c.
  const std::string line = "env " + environment + " timeout -k 5 " + std::to_string(seconds) +
                           " " + command + " < " + Quoted(stdin_file.string()) + " > " +
                           Quoted(log.string()) + " 2>&1";
  CommandResult result;
  const int status = std::system(line.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  result.output = text.str();
  return result;
}

bool HaveProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

TempFolder::TempFolder() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/brindle-lv2-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& arguments,
                                     const std::string& log_file) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added: stdout must be the log before stderr is duplicated from it.
  posix_spawn_file_actions_addopen(&actions, 1, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProcess::~BackgroundProcess() {
  // A pid of -1 given to kill would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Up to 50 waits of 100 ms, about five seconds, before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    usleep(100000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool BackgroundProcess::Running() const {
  // Zero means the child has not ended. An ended one is reaped here, and later calls get -1, so
  // the answer stays false.
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

JackServer::JackServer(const fs::path& folder, const std::string& stem) {
  for (int attempt = 1; attempt <= 3 && !up_; ++attempt) {
    // Stops the previous attempt's server before the next is started; assignment alone would start
    // the new one first.
    process_.reset();
    name_ = stem + "-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    log_ = folder / ("jackd-" + std::to_string(attempt) + ".log");
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"jackd", "-n", name_, "--no-realtime", "-d", "dummy", "-r", "48000",
                                 "-p", "256"},
        log_.string());
    // Polled: jack_wait gives up at once when the server is registered but its
    // socket is not there yet.
    const CommandResult answer = RunCommand(
        "sh -c " + Quoted("for i in $(seq 100); do jack_lsp > /dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1"),
        "JACK_DEFAULT_SERVER=" + Quoted(name_) + " JACK_NO_START_SERVER=1", 15);
    up_ = answer.status == 0 && process_->Running();
  }
}

std::string JackServer::Log() const {
  return RunCommand("cat " + Quoted(log_.string())).output;
}

bool InstallBundle(const fs::path& prefix, std::string* output) {
  const CommandResult result =
      RunCommand(Quoted(BRINDLE_CMAKE_COMMAND) + " --install " + Quoted(BRINDLE_BUILD_DIR) +
                 " --component lv2 --prefix " + Quoted(prefix.string()));
  if (output != nullptr) *output = result.output;
  return result.status == 0;
}

std::vector<std::string> Lv2Schemas() {
  std::vector<std::string> schemas;
  const CommandResult listed = RunCommand("dpkg -L lv2-dev");
  std::istringstream lines(listed.output);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind at position 0 tests only the start of the line.
    if (line.rfind("/usr/lib/lv2/", 0) == 0 && line.size() > 4 &&
        line.compare(line.size() - 4, 4, ".ttl") == 0)
      schemas.push_back(line);
  }
  return schemas;
}

}  // namespace lv2test
