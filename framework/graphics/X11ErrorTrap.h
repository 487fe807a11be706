#pragma once

#include <X11/Xlib.h>

#include <string>

namespace plug {

// Xlib's default error handler ends the process, and a host's handler may as well for
// a connection it does not know. While we talk to the server (a parent window the host
// destroyed behind our back, say) our errors are noted and ignored; the host's
// handler is put back afterwards, after a round trip so that every error of ours has
// arrived. The handler is process-wide: it stays in place only for these moments.
// On the thread that uses `display`.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // Whether any request since the trap was set failed (after a round trip).
  bool ErrorsSoFar();
  // The latest failure since the trap was set, for a report: "BadMatch (invalid
  // parameter attributes), X error 8 on request 1.0"; empty when there was none.
  std::string LatestError();

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
  int errors_before_ = 0;
};

}  // namespace plug
