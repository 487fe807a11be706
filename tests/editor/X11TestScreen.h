#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/PixelBuffer.h"
#include "tests/editor/XvfbServer.h"

namespace editor_test {

// The test host's side of the screen: a connection to the test's X server, parent
// windows to embed editors in, screenshots of what they show, and synthesised input.
class X11TestScreen {
 public:
  // The screen of a server with a `depth`-bit screen, started on first use and
  // kept for the process; DISPLAY points at it after each call (editors connect
  // through DISPLAY). Null (with `problem` set) when there is no X server to test on.
  static X11TestScreen* Shared(std::string* problem, bool* missing, int depth = 24);
  ~X11TestScreen() {
    if (display_) XCloseDisplay(display_);
  }

  ::Display* Display() const { return display_; }
  // A mapped top-level window of the size, standing in for a host's editor frame:
  // of the screen's default visual and colormap (as Ardour's and Qtractor's), or
  // of `visual` with a colormap of its own (as GTK 3's and Qt 5's GL-capable or
  // ARGB windows).
  Window CreateParent(int x = 0, int y = 0, int width = 900, int height = 200,
                      const XVisualInfo* visual = nullptr);
  void DestroyWindow(Window window);
  // The screen's visuals of the class and depth (and masks, where not 0), the
  // default one first when it is one of them.
  std::vector<XVisualInfo> Visuals(int visual_class, int depth, uint32_t red_mask = 0,
                                   uint32_t green_mask = 0, uint32_t blue_mask = 0);
  // The visuals GTK 3 and Qt 5 give their windows: a TrueColor one of 24 bits other
  // than the default (GL-capable), and the 32-bit ARGB one. Null when the screen
  // has no such visual.
  enum class HostVisual { kAnotherTrueColor24, kArgb32 };
  const XVisualInfo* FindHostVisual(HostVisual which);
  // The child windows of `parent` (the embedded editors).
  std::vector<Window> Children(Window parent);
  // What `window` shows, read back through its visual's masks, as opaque
  // 0xFFRRGGBB pixels (a component of fewer than 8 bits scaled to the nearest).
  plug::PixelBuffer Screenshot(Window window, int width, int height);
  // The window's pixels as the server holds them.
  std::vector<unsigned long> RawPixels(Window window, int width, int height);
  bool HasProperty(Window window, const char* name);

  void Press(Window window, int x, int y, unsigned button, unsigned state = 0, Time time = 0);
  void Release(Window window, int x, int y, unsigned button, unsigned state = 0);
  void Motion(Window window, int x, int y, unsigned state);
  void Key(Window window, unsigned long keysym);
  void Sync() { XSync(display_, False); }

 private:
  X11TestScreen(std::unique_ptr<XvfbServer> server, ::Display* display)
      : server_(std::move(server)), display_(display) {}
  std::unique_ptr<XvfbServer> server_;
  ::Display* display_;
  std::map<Window, Colormap> colormaps_;  // of the parents made with a visual
  std::map<HostVisual, XVisualInfo> host_visuals_;
};

inline void PrintTo(X11TestScreen::HostVisual visual, std::ostream* out) {
  *out << (visual == X11TestScreen::HostVisual::kArgb32 ? "Argb32" : "AnotherTrueColorOf24Bits");
}

// A fixture on the shared screen: skipped, saying why, where Xvfb is not
// installed; failed when a server cannot start.
template <typename Base = ::testing::Test>
class WithTestScreen : public Base {
 protected:
  void SetUp() override {
    std::string problem;
    bool missing = false;
    screen = X11TestScreen::Shared(&problem, &missing);
    if (screen == nullptr && missing) GTEST_SKIP() << problem;
    ASSERT_NE(screen, nullptr) << problem;
  }
  X11TestScreen* screen = nullptr;
};

// Calls `idle` until `done` holds or a second passes; answers `done`.
template <typename Idle, typename Done>
bool IdleUntil(Idle idle, Done done, int milliseconds = 2000);

}  // namespace editor_test

#include <chrono>
#include <thread>

namespace editor_test {

template <typename Idle, typename Done>
bool IdleUntil(Idle idle, Done done, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < deadline) {
    idle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace editor_test
