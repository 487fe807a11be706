/*
 * Counts X errors in a process-wide handler, so that a trap finds failures by comparing the count
 * with the one at its construction.
 */
#include "framework/graphics/X11ErrorTrap.h"

#include <cstdio>

namespace plug {

namespace {

int g_errors_seen = 0;
XErrorEvent g_latest_error{};

int NoteXError(Display*, XErrorEvent* error) {
  ++g_errors_seen;
  if (error != nullptr) g_latest_error = *error;
  return 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  // Errors of requests sent before the trap still go to the previous handler.
  XSync(display_, False);
  previous_ = XSetErrorHandler(&NoteXError);
  errors_before_ = g_errors_seen;
}

XErrorTrap::~XErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

bool XErrorTrap::ErrorsSoFar() {
  XSync(display_, False);
  return g_errors_seen != errors_before_;
}

std::string XErrorTrap::LatestError() {
  if (!ErrorsSoFar()) return {};
  // ErrorsSoFar has just synced, so this is the newest error that arrived.
  const XErrorEvent error = g_latest_error;
  char name[128] = {};
  XGetErrorText(display_, error.error_code, name, sizeof name);
  char text[256];
  std::snprintf(text, sizeof text, "%s, X error %d on request %d.%d", name, error.error_code,
                error.request_code, error.minor_code);
  return text;
}

}  // namespace plug
