#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "framework/graphics/PixelBuffer.h"
#include "tests/editor/XvfbServer.h"

namespace editor_test {

// The test host's side of the screen: a connection to the test's X server, parent
// windows to embed editors in, screenshots of what they show, and synthesised input.
class X11TestScreen {
 public:
  // Null (with `problem` set) when there is no X server to test on.
  static X11TestScreen* Shared(std::string* problem, bool* missing);
  ~X11TestScreen() {
    if (display_) XCloseDisplay(display_);
  }

  ::Display* Display() const { return display_; }
  // A mapped top-level window of the size, standing in for a host's editor frame.
  Window CreateParent(int x = 0, int y = 0, int width = 900, int height = 200);
  void DestroyWindow(Window window);
  // The child windows of `parent` (the embedded editors).
  std::vector<Window> Children(Window parent);
  // What `window` shows, as opaque 0xFFRRGGBB pixels.
  plug::PixelBuffer Screenshot(Window window, int width, int height);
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
};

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
