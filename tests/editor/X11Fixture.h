#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "effect/BrindleDescription.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/X11TestScreen.h"

namespace editor_test {

// Tests that need an X server: the test's own Xvfb, started on first use. Without
// Xvfb installed they are skipped with the reason; a server that fails to start fails.
class OnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    bool missing = false;
    screen = X11TestScreen::Shared(&problem, &missing, screen_depth);
    if (screen == nullptr && missing) GTEST_SKIP() << problem << "; the X11 editor tests need it";
    ASSERT_NE(screen, nullptr) << problem;
  }

  static void* AsParent(Window window) { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

  // The editor's window inside `parent`, 0 when there is none (or more than one).
  Window EditorWindowIn(Window parent) {
    const std::vector<Window> children = screen->Children(parent);
    return children.size() == 1 ? children[0] : 0;
  }

  // Waits until the window shows `expected`, driving the editor with `idle`.
  template <typename Idle>
  ::testing::AssertionResult Shows(Window window, const plug::PixelBuffer& expected, Idle idle) {
    plug::PixelBuffer shot;
    const bool same = IdleUntil(idle, [&] {
      shot = screen->Screenshot(window, expected.Width(), expected.Height());
      return DifferingPixels(shot, expected, expected.Bounds()) == 0;
    });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << DifferingPixels(shot, expected, expected.Bounds()) << " pixels differ from the offscreen render";
  }

  int screen_depth = 24;  // of the server the test runs on
  X11TestScreen* screen = nullptr;
};

// The editor a plug-in (the module's first unless given) shows at its defaults, or
// after `setup`, rendered offscreen by a headless instance.
inline plug::PixelBuffer OffscreenRender(const plug::PluginDescription& plugin,
                                         const std::function<void(plug::IPlugBase&)>& setup = {}) {
  plug::HeadlessHost host(plug::CreatePlug(plugin));
  if (setup) setup(host.Plug());
  auto* graphics = dynamic_cast<plug::IGraphics*>(host.Plug().Editor());
  return graphics ? graphics->RenderAll() : plug::PixelBuffer();
}
inline plug::PixelBuffer OffscreenRender(const std::function<void(plug::IPlugBase&)>& setup = {}) {
  return OffscreenRender(kBrindleDescription, setup);
}

}  // namespace editor_test
