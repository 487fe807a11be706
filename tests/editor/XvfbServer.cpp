/*
 * Runs an X server as a child process and learns its display number through a pipe, so no test has
 * to reserve a number. The constructor finds the program, forks, and waits for a line on the pipe;
 * after that it fills display_ and sets DISPLAY for the whole process. Each failure leaves a text
 * in problem_ and display_ empty, and the destructor still ends a child that was forked.
 */
#include "tests/editor/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace editor_test {

std::string FindXvfb() {
  std::vector<std::string> places{"/usr/bin/Xvfb"};
  if (const char* path = std::getenv("PATH")) {
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':'))
      if (!folder.empty()) places.push_back(folder + "/Xvfb");
  }
  for (const std::string& place : places)
    if (access(place.c_str(), X_OK) == 0) return place;
  return {};
}

XvfbServer::XvfbServer(int depth) {
  const std::string xvfb = FindXvfb();
  if (xvfb.empty()) {
    missing_ = true;
    problem_ = "Xvfb is not installed (Debian package xvfb)";
    return;
  }
  int display_pipe[2];
  if (pipe(display_pipe) != 0) {
    problem_ = "no pipe";
    return;
  }
  const std::string fd_text = std::to_string(display_pipe[1]);
  std::vector<std::string> arguments{xvfb,        "-displayfd", fd_text,
                                     "-screen",   "0",          "1280x400x" + std::to_string(depth),
                                     "-nolisten", "tcp",        "-noreset"};
  // execv wants mutable pointers; these point into the strings of arguments, which must stay
  // unchanged until then.
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The server goes with the test process, also when that one dies early.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl ran sends no death signal any more; the changed parent ID
    // reveals it.
    if (getppid() != parent) _exit(127);
    close(display_pipe[0]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(xvfb.c_str(), argv.data());
    _exit(127);
  }
  // With the parent's write end open, read would not report end of file when the child dies.
  close(display_pipe[1]);
  if (pid < 0) {
    close(display_pipe[0]);
    problem_ = "cannot start " + xvfb;
    return;
  }
  pid_ = pid;
  // The server writes its display number once it accepts connections.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{display_pipe[0], POLLIN, 0};
    // A timeout or an interrupted poll just tries again until the deadline.
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[16];
    const ssize_t n = read(display_pipe[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
    // The number may come in pieces; "99\n" ends as ":99".
    if (number.find('\n') != std::string::npos) break;
  }
  close(display_pipe[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    problem_ = "Xvfb did not report a display";
    return;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaps the child, which would otherwise stay a zombie.
  waitpid(pid_, &status, 0);
}

}  // namespace editor_test
