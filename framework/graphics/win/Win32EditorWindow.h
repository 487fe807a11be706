#pragma once

#include <windows.h>

#include "framework/graphics/EditorWindow.h"

namespace plug {

// The editor's window on Windows: a WS_CHILD window inside the host's HWND, painted
// from the graphics' pixel buffer (a 32-bit top-down DIB over the same words), with
// mouse, wheel and keyboard input translated into the graphics' calls. Windows
// hosts have no idle call for VST3 views, so a timer at the editor's frame rate
// (25 Hz) drives the redraw of dirty controls.
class Win32EditorWindow : public EditorWindow {
 public:
  Win32EditorWindow() = default;
  ~Win32EditorWindow() override;

  bool Open(void* parent, IGraphics& graphics) override;
  void Close() override;
  void ProcessEvents() override {}  // the host's message loop delivers them
  void Present(const PixelRect& region) override;
  void TakeKeyboardFocus() override;

  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc, const RECT& area);

  HWND window_ = nullptr;
  IGraphics* graphics_ = nullptr;
  bool captured_ = false;
};

}  // namespace plug
