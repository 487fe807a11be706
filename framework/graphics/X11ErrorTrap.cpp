/*
 * Replaces the process-wide X error handler with one that only counts; a trap compares the running
 * count with its value at the start to tell whether errors have arrived since.
 */
#include "framework/graphics/X11ErrorTrap.h"

namespace plug {

namespace {

int g_errors_seen = 0;

int NoteXError(Display*, XErrorEvent*) {
  ++g_errors_seen;
  return 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  // Errors of earlier requests still reach the previous handler.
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

}  // namespace plug
