#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/split/TempFolder.h"

namespace split::testing {

struct ToolResult {
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;
  std::string out;
  std::string err;
};

struct ToolLaunch {
  // Run as the unprivileged user "nobody" when the tests run as root, so that
  // file permissions are enforced for the tool.
  bool unprivileged = false;
  // Send this signal this long after the start (0: none),
  int signal = 0;
  std::chrono::milliseconds signal_after{0};
  // or, when this is set, once something (a file under its temporary name)
  // appears in this folder: once the tool is surely at work, however slowly it
  // starts.
  std::string signal_once_writing_into;
  // Largest file the tool may write, in bytes (0: no limit); writes past it
  // fail as on a full disk.
  rlim_t file_size_limit = 0;
  // Writes past that limit get SIGXFSZ at its default action, as from a shell,
  // rather than failing quietly (the signal ignored).
  bool file_size_signal = false;
  // Standard output is a pipe whose reader has gone (as `| head -c 20` once
  // it has its bytes): writing to it raises SIGPIPE.
  bool output_reader_gone = false;
  // Standard input comes from this file (empty: /dev/null), through a pipe
  // when `input_through_pipe` is set (so that it cannot be read at an offset).
  std::string input_file;
  bool input_through_pipe = false;
  // Standard input is instead a pipe that never ends: a mono float WAV of
  // unknown length whose silence comes a little at a time, as from a program
  // still recording, so that the tool is surely mid-way when a signal comes.
  bool endless_input = false;
};

// In a forked feeder: writes that endless WAV into `fd` until the reader goes.
[[noreturn]] inline void FeedEndlessWav(int fd) {
  signal(SIGPIPE, SIG_DFL);
  const unsigned char header[] = {
      'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E',  // sizes unknown
      'f', 'm', 't', ' ', 16, 0, 0, 0, 3, 0, 1, 0,                      // float, mono
      0x44, 0xac, 0, 0, 0x10, 0xb1, 0x02, 0, 4, 0, 32, 0,               // 44100 Hz, 32 bit
      'd', 'a', 't', 'a', 0xff, 0xff, 0xff, 0xff};
  if (write(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header)) _exit(0);
  static const char silence[16384] = {};
  while (write(fd, silence, sizeof silence) > 0) usleep(5000);
  _exit(0);
}

// In a forked child: becomes the tool with `args`, or exits with 127.
[[noreturn]] inline void ExecTool(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Runs the built tool with `args`, its output captured through files.
inline ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                          const ToolLaunch& launch = {}) {
  TempFolder capture;
  chmod(capture.Path().c_str(), 0777);
  const std::string out_path = capture / "out";
  const std::string err_path = capture / "err";
  // The unprivileged user may not reach the build tree (a checkout under a
  // private folder): it runs a copy of the tool from the capture folder.
  const bool drop_privileges = launch.unprivileged && geteuid() == 0;
  std::string program = tool;
  if (drop_privileges) {
    program = capture / "brindle-split";
    std::error_code copy_error;
    std::filesystem::copy_file(tool, program, copy_error);
    chmod(program.c_str(), 0755);
  }
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, STDOUT_FILENO);
    // As a shell starts a command: no signal ignored that the test's own
    // process may ignore.
    signal(SIGPIPE, SIG_DFL);
    if (launch.output_reader_gone) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      close(ends[0]);
      dup2(ends[1], STDOUT_FILENO);
      close(ends[1]);
    }
    dup2(err, STDERR_FILENO);
    int input = open(launch.input_file.empty() ? "/dev/null" : launch.input_file.c_str(), O_RDONLY);
    if (launch.endless_input) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      if (fork() == 0) {
        close(ends[0]);
        FeedEndlessWav(ends[1]);
      }
      close(ends[1]);
      close(input);
      input = ends[0];
    } else if (launch.input_through_pipe) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      if (fork() == 0) {
        // The feeder: copies the file into the pipe, then ends.
        close(ends[0]);
        char buffer[65536];
        for (ssize_t n; (n = read(input, buffer, sizeof buffer)) > 0;) {
          if (write(ends[1], buffer, static_cast<size_t>(n)) != n) break;
        }
        _exit(0);
      }
      close(ends[1]);
      close(input);
      input = ends[0];
    }
    dup2(input, STDIN_FILENO);
    if (launch.file_size_limit != 0) {
      signal(SIGXFSZ, launch.file_size_signal ? SIG_DFL : SIG_IGN);
      const rlimit limit{launch.file_size_limit, launch.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (drop_privileges) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    ExecTool(program, args);
  }
  ToolResult result;
  if (child < 0) return result;
  int status = 0;
  bool exited = false;
  if (launch.signal != 0 && !launch.signal_once_writing_into.empty()) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TempFolder::List(launch.signal_once_writing_into).empty() &&
           std::chrono::steady_clock::now() < give_up) {
      if (waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!exited) kill(child, launch.signal);
  } else if (launch.signal != 0) {
    std::this_thread::sleep_for(launch.signal_after);
    kill(child, launch.signal);
  }
  if (!exited) waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadText(out_path);
  result.err = ReadText(err_path);
  return result;
}

struct TerminalRun {
  bool exited_ok = false;  // exited with status 0
  std::string seen;        // everything written to the terminal
};

// Runs the built tool on a pseudo-terminal of `columns` columns (0: the
// terminal's default size) and collects what it shows.
inline TerminalRun RunOnTerminal(const std::string& tool, const std::vector<std::string>& args,
                                 int columns = 0) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = 24;
  int terminal = -1;
  TerminalRun run;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, columns > 0 ? &size : nullptr);
  if (child < 0) return run;
  if (child == 0) {
    ExecTool(tool, args);
  }
  char buffer[512];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
    run.seen.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  run.exited_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace split::testing
