#pragma once

#include <string>
#include <sys/types.h>

namespace editor_test {

// A virtual X server of the test's own: Xvfb on a display number it picks itself
// (-displayfd), with a screen of `depth` bits (24 by default; 30 and 16 give
// visuals with other masks), no TCP. DISPLAY points at it once it runs; the
// destructor stops the server it started and only that one. Xvfb offers many
// TrueColor visuals besides the default one (GLX's) and a 32-bit ARGB one
// (Composite and Render) on every screen.
class XvfbServer {
 public:
  explicit XvfbServer(int depth = 24);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return pid_ > 0 && !display_.empty(); }
  // Why it does not run (Xvfb missing, failed to start).
  const std::string& Problem() const { return problem_; }
  bool XvfbMissing() const { return missing_; }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string problem_;
  bool missing_ = false;
};

// The path of the Xvfb program, or empty when it is not installed.
std::string FindXvfb();

}  // namespace editor_test
