/*
 * Puts the editor's picture into a child of the host's window and turns X events into calls on the
 * graphics. Open connects to the server and OpenOn builds the window and an image over the pixels;
 * after that ProcessEvents drains the queue through Handle, and Present copies changed areas out.
 * Close undoes it all and may be called at any time, as a null display_ marks the closed state.
 * The methods that send requests set an XErrorTrap first, because the host can destroy the parent
 * at any moment.
 */
#include "framework/graphics/X11EditorWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/X11ErrorTrap.h"

namespace plug {
namespace {

// In X server time, milliseconds; a gap of exactly 400 still counts.
constexpr unsigned long kDoubleClickMs = 400;
constexpr int kDoubleClickDistance = 4;
// StructureNotifyMask is what brings the DestroyNotify that sets window_destroyed_.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | StructureNotifyMask;

Display* AsDisplay(void* d) { return static_cast<Display*>(d); }

// X reports the state from just before the event, so a button being pressed is not in it yet. The
// button number is therefore tested as well.
MouseModifiers ModifiersOf(unsigned int state, unsigned int button) {
  MouseModifiers m;
  m.left = button == Button1 || (state & Button1Mask);
  m.right = button == Button3 || (state & Button3Mask);
  m.shift = (state & ShiftMask) != 0;
  m.control = (state & ControlMask) != 0;
  m.alt = (state & Mod1Mask) != 0;
  return m;
}

}  // namespace

std::unique_ptr<EditorWindow> CreateEditorWindow() { return std::make_unique<X11EditorWindow>(); }

X11EditorWindow::X11EditorWindow() = default;

X11EditorWindow::~X11EditorWindow() { Close(); }

bool X11EditorWindow::Open(void* parent, IGraphics& graphics) {
  // Opening again first drops the earlier window and connection.
  Close();
  const Window parent_window = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  if (parent_window == 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  if (!OpenOn(display, parent_window, graphics)) {
    XCloseDisplay(display);
    return false;
  }
  return true;
}

// The members are set only once everything has been created. On a false return display_ is still
// null and Open closes the connection, which also frees whatever the server had made for it.
bool X11EditorWindow::OpenOn(void* display_handle, unsigned long parent_window, IGraphics& graphics) {
  Display* display = AsDisplay(display_handle);
  XErrorTrap trap(display);
  // Check the parent exists before building inside it.
  XWindowAttributes parent_attributes;
  if (!XGetWindowAttributes(display, parent_window, &parent_attributes) || trap.ErrorsSoFar())
    return false;
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  XSetWindowAttributes attributes{};
  attributes.event_mask = kEventMask;
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.border_pixel = 0;
  const Window window =
      XCreateWindow(display, parent_window, 0, 0, static_cast<unsigned>(graphics.Width()),
                    static_cast<unsigned>(graphics.Height()), 0, depth, InputOutput, visual,
                    CWEventMask | CWBackPixel | CWBorderPixel, &attributes);
  // XCreateWindow returns an id before the server has answered, so only the round trip in
  // ErrorsSoFar shows whether the window exists.
  if (window == 0 || trap.ErrorsSoFar()) return false;
  // XEmbed: protocol version 0, flags XEMBED_MAPPED.
  const Atom xembed_info = XInternAtom(display, "_XEMBED_INFO", False);
  // Xlib reads 32-bit property items as an array of long, even where long has 64 bits.
  const long info[2] = {0, 1};
  XChangeProperty(display, window, xembed_info, xembed_info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  XStoreName(display, window, "Brindle editor");

  GC gc = XCreateGC(display, window, 0, nullptr);
  // The graphics' words (0xAARRGGBB, little-endian) are what a 24/32-bit TrueColor
  // visual with the usual masks expects; other visuals get a converted copy.
  const bool direct = visual->c_class == TrueColor && (depth == 24 || depth == 32) &&
                      visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                      visual->blue_mask == 0xFF && ImageByteOrder(display) == LSBFirst;
  char* data = direct ? reinterpret_cast<char*>(const_cast<uint32_t*>(graphics.Pixels().Data()))
                      : nullptr;
  if (!direct) {
    // One 32-bit word per pixel, matching the row length of width * 4 given to XCreateImage.
    converted_.assign(static_cast<size_t>(graphics.Width()) * graphics.Height(), 0);
    data = reinterpret_cast<char*>(converted_.data());
  }
  // The image borrows its pixels. In the direct case it points into the graphics' own buffer,
  // which must stay where it is and keep its size until Close.
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                               static_cast<unsigned>(graphics.Width()),
                               static_cast<unsigned>(graphics.Height()), 32, graphics.Width() * 4);
  if (image == nullptr) {
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    return false;
  }
  display_ = display;
  window_ = window;
  gc_ = gc;
  image_ = image;
  direct_pixels_ = direct;
  graphics_ = &graphics;
  // Mapping comes last, so the members are ready when the first Expose is handled.
  XMapWindow(display, window);
  return true;
}

void X11EditorWindow::Close() {
  Display* display = AsDisplay(display_);
  if (display == nullptr) return;
  {
    // The inner block ends the trap before the connection closes, since its destructor still makes
    // a round trip on this display.
    XErrorTrap trap(display);
    if (XImage* image = static_cast<XImage*>(image_)) {
      image->data = nullptr;  // the pixels are not Xlib's to free
      XDestroyImage(image);
    }
    if (gc_) XFreeGC(display, static_cast<GC>(gc_));
    // Gone already when the host destroyed its window first.
    if (window_ && !window_destroyed_) XDestroyWindow(display, window_);
  }
  XCloseDisplay(display);
  display_ = nullptr;
  window_ = 0;
  gc_ = nullptr;
  image_ = nullptr;
  graphics_ = nullptr;
  // Cleared so that a later Open starts with a live window.
  window_destroyed_ = false;
  focus_before_ = 0;
  converted_.clear();
}

// For a caller that waits on the connection; -1 while closed.
int X11EditorWindow::EventFd() const {
  return display_ ? ConnectionNumber(AsDisplay(display_)) : -1;
}

void X11EditorWindow::TakeKeyboardFocus() {
  if (display_ == nullptr || window_destroyed_) return;
  XErrorTrap trap(AsDisplay(display_));
  Window focus = 0;
  int revert = RevertToParent;
  XGetInputFocus(AsDisplay(display_), &focus, &revert);
  // If the window already has the keyboard, the owner remembered earlier is kept; otherwise a
  // second call would record the editor itself.
  if (focus != window_) {
    focus_before_ = focus;
    focus_revert_before_ = revert;
  }
  XSetInputFocus(AsDisplay(display_), window_, RevertToParent, CurrentTime);
}

void X11EditorWindow::ReturnKeyboardFocus() {
  // Zero means nothing is remembered: focus was never taken, has been given back, or was None at
  // the time.
  if (display_ == nullptr || focus_before_ == 0) return;
  XErrorTrap trap(AsDisplay(display_));
  Window focus = 0;
  int revert = RevertToParent;
  XGetInputFocus(AsDisplay(display_), &focus, &revert);
  // Only if the keyboard is still ours: the user may have moved on meanwhile.
  // (PointerRoot and None are not windows to give it back to.)
  if (focus == window_ && focus_before_ != PointerRoot)
    XSetInputFocus(AsDisplay(display_), focus_before_, focus_revert_before_, CurrentTime);
  // Forgotten even when the keyboard had moved on, so one taking is answered by at most one
  // return.
  focus_before_ = 0;
}

void X11EditorWindow::Present(const PixelRect& area) {
  Display* display = AsDisplay(display_);
  if (display == nullptr || graphics_ == nullptr || window_destroyed_) return;
  XErrorTrap trap(display);
  const PixelBuffer& pixels = graphics_->Pixels();
  // Clipping to the buffer keeps the pixel reads and XPutImage inside the image.
  const PixelRect region = area.Intersection(pixels.Bounds());
  if (region.HasNoArea()) return;
  XImage* image = static_cast<XImage*>(image_);
  // Only the region is converted; the rest of converted_ keeps what earlier calls put there.
  if (!direct_pixels_) {
    for (int y = region.top; y < region.bottom; ++y)
      for (int x = region.left; x < region.right; ++x) {
        const uint32_t p = pixels.At(x, y);
        const unsigned long r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Scale each component into the visual's mask.
        auto place = [](unsigned long v, unsigned long mask) -> unsigned long {
          if (mask == 0) return 0;
          int shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          const unsigned long max = mask >> shift;
          // Adding 127 rounds to nearest. With mask 0xF800 the shift is 11 and max is 31, so v =
          // 128 gives (3968 + 127) / 255 = 16, placed as 0x8000.
          return ((v * max + 127) / 255) << shift;
        };
        XPutPixel(image, x, y,
                  place(r, image->red_mask) | place(g, image->green_mask) |
                      place(b, image->blue_mask));
      }
  }
  // Image and window share one coordinate system, so source and destination corners are the same.
  XPutImage(display, window_, static_cast<GC>(gc_), image, region.left, region.top, region.left,
            region.top, static_cast<unsigned>(region.Width()),
            static_cast<unsigned>(region.Height()));
}

void X11EditorWindow::ProcessEvents() {
  Display* display = AsDisplay(display_);
  if (display == nullptr) return;
  XErrorTrap trap(display);
  // XPending also flushes the requests waiting to be sent. display_ is read afresh for each event
  // because a handler may have closed the editor.
  while (display_ != nullptr && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Handle(&event);
  }
}

void X11EditorWindow::Handle(const void* raw) {
  const XEvent& event = *static_cast<const XEvent*>(raw);
  if (graphics_ == nullptr || event.xany.window != window_) return;
  switch (event.type) {
    // From here on Present and TakeKeyboardFocus do nothing, and Close leaves out XDestroyWindow;
    // the connection itself stays open until then.
    case DestroyNotify:
      // The host destroyed its window, and ours with it.
      if (event.xdestroywindow.window == window_) window_destroyed_ = true;
      break;
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      Present({e.x, e.y, e.x + e.width, e.y + e.height});
      break;
    }
    case ButtonPress: {
      const XButtonEvent& e = event.xbutton;
      const MouseModifiers m = ModifiersOf(e.state, e.button);
      if (e.button >= Button4 && e.button <= 7) {
        // Wheel: 4 up, 5 down; 6 and 7 (sideways) move nothing.
        if (e.button == Button4 || e.button == Button5)
          graphics_->OnMouseWheel(e.x, e.y, m, e.button == Button4 ? 1.0 : -1.0);
        break;
      }
      // Left presses at 1000 and 1300 ms, 3 pixels apart, make a double click. A third at 1500
      // finds double_click_pending_ set, so it is a plain press and becomes the first of a
      // possible new pair.
      const bool double_click = e.button == Button1 && e.time - last_press_time_ <= kDoubleClickMs &&
                                std::abs(e.x - last_press_x_) <= kDoubleClickDistance &&
                                std::abs(e.y - last_press_y_) <= kDoubleClickDistance &&
                                !double_click_pending_;
      if (double_click) {
        double_click_pending_ = true;  // a third press starts afresh
        graphics_->OnMouseDoubleClick(e.x, e.y, m);
      } else {
        double_click_pending_ = false;
        // Other buttons leave the remembered left press alone.
        if (e.button == Button1) {
          last_press_time_ = e.time;
          last_press_x_ = e.x;
          last_press_y_ = e.y;
        }
        graphics_->OnMouseDown(e.x, e.y, m);
      }
      break;
    }
    case ButtonRelease: {
      const XButtonEvent& e = event.xbutton;
      // A wheel step was already handled at its press.
      if (e.button >= Button4) break;
      graphics_->OnMouseUp(e.x, e.y, ModifiersOf(e.state, e.button));
      break;
    }
    case MotionNotify: {
      // Motion without a held button is ignored. Passing button 0 matches no button, so the
      // modifiers come from the state alone.
      const XMotionEvent& e = event.xmotion;
      // The press grabs the pointer implicitly, so a drag goes on outside the window.
      if (e.state & (Button1Mask | Button2Mask | Button3Mask))
        graphics_->OnMouseDrag(e.x, e.y, ModifiersOf(e.state, 0));
      break;
    }
    case KeyPress: {
      // XLookupString wants a non-const event, hence the copy.
      XKeyEvent key = event.xkey;
      char text[8] = {};
      KeySym symbol = 0;
      const int length = XLookupString(&key, text, sizeof(text) - 1, &symbol, nullptr);
      // Keys that yield no single character, such as the arrows, are passed on as a default
      // KeyInput. The named keys are tested first because Return, Escape and BackSpace also yield
      // one control character.
      KeyInput press;
      if (symbol == XK_BackSpace)
        press = KeyInput::Special(KeyInput::kBackspace);
      else if (symbol == XK_Delete || symbol == XK_KP_Delete)
        press = KeyInput::Special(KeyInput::kDelete);
      else if (symbol == XK_Return || symbol == XK_KP_Enter)
        press = KeyInput::Special(KeyInput::kEnter);
      else if (symbol == XK_Escape)
        press = KeyInput::Special(KeyInput::kEscape);
      else if (length == 1)
        press = KeyInput::Character(text[0]);
      graphics_->OnKey(press);
      break;
    }
    default:
      break;
  }
}

}  // namespace plug
