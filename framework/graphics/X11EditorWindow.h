#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "EditorWindow.h"
#include "TrueColorFormat.h"

namespace plug {

// The editor's window on X11: a child of the host's window (XEmbed-style: the
// host passes its Window id, we create our window inside it and mark it mapped
// in _XEMBED_INFO), on a display connection of its own. The window takes the
// parent's visual and depth, with a colormap of its own: GTK and Qt hosts give
// GL-capable or 32-bit ARGB parents, and a child of another visual without its own
// colormap is refused by the server. Pixels are copied with XPutImage, converted
// for that visual; presses, releases, motion, the wheel (buttons 4 to 7) and keys
// are translated into the graphics' input calls. Every failure to open is
// reported to the diagnostics, saying why.
class X11EditorWindow : public EditorWindow {
 public:
  X11EditorWindow();
  ~X11EditorWindow() override;

  bool Open(void* parent, IGraphics& graphics) override;
  void Close() override;
  void ProcessEvents() override;
  void Present(const PixelRect& region) override;
  void TakeKeyboardFocus() override;
  void ReturnKeyboardFocus() override;
  int EventFd() const override;

  // The X11 Window id of the editor's window (0 when closed).
  unsigned long WindowId() const { return window_; }

 private:
  // How the graphics' words reach the image.
  enum class PixelPath {
    kAsIs,      // the image shows the graphics' buffer itself
    kWords,     // 32-bit pixels in this machine's byte order, converted word by word
    kPutPixel,  // any other layout, through Xlib's XPutPixel
  };

  bool OpenOn(void* display, unsigned long parent, IGraphics& graphics);
  void Handle(const void* event);

  void* display_ = nullptr;  // Display*
  unsigned long window_ = 0;
  unsigned long colormap_ = 0;
  void* gc_ = nullptr;      // GC
  void* image_ = nullptr;   // XImage*
  bool window_destroyed_ = false;
  unsigned long focus_before_ = 0;  // the window that had the keyboard before the entry
  int focus_revert_before_ = 0;
  PixelPath pixel_path_ = PixelPath::kAsIs;
  std::optional<TrueColorFormat> format_;
  std::vector<uint32_t> converted_;  // the image's pixels when not the graphics' buffer
  IGraphics* graphics_ = nullptr;
  unsigned long last_press_time_ = 0;
  int last_press_x_ = -1000;
  int last_press_y_ = -1000;
  bool double_click_pending_ = false;
};

}  // namespace plug
