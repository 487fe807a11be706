#pragma once

#include <memory>

#include "PixelRect.h"

namespace plug {

class IGraphics;

// The native window an editor shows itself in, a child of the host's window.
// Translates the platform's events into the graphics' mouse and key calls and
// copies the graphics' pixels to the screen. Interface thread only, like the
// graphics that owns it.
class EditorWindow {
 public:
  virtual ~EditorWindow() = default;
  // `parent` is the host's native window (an X11 Window id on Linux).
  virtual bool Open(void* parent, IGraphics& graphics) = 0;
  virtual void Close() = 0;
  // Handles every pending event.
  virtual void ProcessEvents() = 0;
  // Copies the region of the graphics' pixels to the window.
  virtual void Present(const PixelRect& region) = 0;
  // Asks for the keyboard while the value entry is open, and gives it back to
  // whoever had it when the entry closes.
  virtual void TakeKeyboardFocus() {}
  virtual void ReturnKeyboardFocus() {}
  virtual int EventFd() const { return -1; }
};

// The window kind of this platform, or null where there is none.
std::unique_ptr<EditorWindow> CreateEditorWindow();

}  // namespace plug
