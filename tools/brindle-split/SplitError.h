#pragma once

#include <stdexcept>
#include <string>

namespace split {

// A failure reported to the user as one line; `exit_code` is what the command answers.
class SplitError : public std::runtime_error {
 public:
  explicit SplitError(const std::string& message, int exit_code = 1)
      : std::runtime_error(message), exit_code_(exit_code) {}
  int ExitCode() const { return exit_code_; }

 private:
  int exit_code_;
};

// A file or folder name as messages show it: in double quotes.
inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace split
