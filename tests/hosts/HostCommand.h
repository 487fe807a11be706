#pragma once

// A real host's command-line tool run from a test (Qtractor's plug-in scanner):
// what it printed, its exit status, and the fields of its lines. Linux only.

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace hostcommand {

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::stringstream stream(text);
  for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
  return fields;
}

// Runs `command` through the shell; answers what it printed on standard output,
// with its wait status in `status` when given.
inline std::string OutputOf(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int result = pclose(pipe);
  if (status != nullptr) *status = result;
  return output;
}

}  // namespace hostcommand
