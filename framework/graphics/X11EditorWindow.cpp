/*
 * Shows the graphics' picture in a child window of the host's window and passes X input events on
 * to the graphics. Open makes a separate X connection, and OpenOn picks a visual, creates the
 * window and chooses how pixels reach the server; Present then converts and sends an area, and
 * ProcessEvents drains the queue through Handle. Requests go out under an XErrorTrap, because
 * Xlib's default handler ends the process on a protocol error. The window keeps a pointer to the
 * graphics from Open to Close, so the graphics must outlive that span and keep its size.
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
#include "framework/plug/Diagnostics.h"

namespace plug {
namespace {

constexpr unsigned long kDoubleClickMs = 400;
constexpr int kDoubleClickDistance = 4;
// StructureNotifyMask brings the DestroyNotify by which Handle learns that the window is gone.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | StructureNotifyMask;

Display* AsDisplay(void* d) { return static_cast<Display*>(d); }

// Looks at which end of a 16-bit 1 comes first in memory, in the terms XImage uses for its
// byte_order.
int HostByteOrder() {
  const uint16_t one = 1;
  return *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
}

// The screen's default visual when it is TrueColor, else its deepest TrueColor
// visual; null when it has none.
Visual* TrueColorVisualOf(Display* display, Screen* screen, int* depth) {
  if (DefaultVisualOfScreen(screen)->c_class == TrueColor) {
    *depth = DefaultDepthOfScreen(screen);
    return DefaultVisualOfScreen(screen);
  }
  XVisualInfo wanted{};
  wanted.screen = XScreenNumberOfScreen(screen);
  wanted.c_class = TrueColor;
  int count = 0;
  XVisualInfo* infos = XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
  Visual* deepest = nullptr;
  for (int i = 0; i < count; ++i) {
    // *depth is compared only once a visual has been found, so the value the caller passed in does
    // not count. Of equally deep visuals the first stays, and without a match *depth is left as it
    // was.
    if (infos[i].depth <= 32 && (deepest == nullptr || infos[i].depth > *depth)) {
      deepest = infos[i].visual;
      *depth = infos[i].depth;
    }
  }
  if (infos != nullptr) XFree(infos);
  return deepest;
}

// Where the diagnostics say why the window did not open.
constexpr const char* kWhere = "X11 editor window";

// X reports in `state` the buttons held just before the event, so a button being pressed is
// missing from it and has to be added by its number. Motion events pass 0 for `button`, which
// matches none.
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
  // Opening an open window starts over: the old window and its connection go first.
  Close();
  // The host's handle is an X window id carried in a pointer, not an address to follow.
  const Window parent_window = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  if (parent_window == 0) {
    diagnostics::ReportFailureFormatted(kWhere, "no parent window");
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    diagnostics::ReportFailureFormatted(kWhere, "cannot open the X display \"%s\"",
                                        XDisplayName(nullptr));
    return false;
  }
  // Closing the connection also frees whatever OpenOn made on it before it failed.
  if (!OpenOn(display, parent_window, graphics)) {
    XCloseDisplay(display);
    converted_.clear();
    format_.reset();
    return false;
  }
  return true;
}

// Builds everything on the given connection. The handles are stored in members only after the last
// check that can fail, so on false Close would find nothing to free; Open closes the connection
// instead.
bool X11EditorWindow::OpenOn(void* display_handle, unsigned long parent_window, IGraphics& graphics) {
  Display* display = AsDisplay(display_handle);
  XErrorTrap trap(display);
  // Check the parent exists before building inside it.
  XWindowAttributes parent_attributes;
  if (!XGetWindowAttributes(display, parent_window, &parent_attributes) || trap.ErrorsSoFar()) {
    diagnostics::ReportFailureFormatted(kWhere, "the parent window 0x%lx is not there (%s)",
                                        parent_window, trap.LatestError().c_str());
    return false;
  }
  // An InputOnly parent cannot have InputOutput children, and the server would refuse the window
  // below.
  if (parent_attributes.c_class == InputOnly) {
    diagnostics::ReportFailureFormatted(
        kWhere, "the parent window 0x%lx is InputOnly: it cannot hold a window that draws",
        parent_window);
    return false;
  }
  // The parent's visual, so that the pixels mean what they mean to the host's
  // window (and to a compositor). Where the parent's visual is not TrueColor, a
  // child of a TrueColor visual of the screen (the default one, or the deepest).
  Screen* screen = parent_attributes.screen;
  Visual* visual = parent_attributes.visual;
  int depth = parent_attributes.depth;
  // Visual and depth have to change together, since the server accepts only a depth that the
  // visual supports.
  if (visual->c_class != TrueColor) {
    Visual* fallback = TrueColorVisualOf(display, screen, &depth);
    if (fallback == nullptr) {
      diagnostics::ReportFailureFormatted(
          kWhere,
          "the parent window 0x%lx has visual 0x%lx of class %d, and its screen has no TrueColor "
          "visual to draw in",
          parent_window, XVisualIDFromVisual(visual), visual->c_class);
      return false;
    }
    visual = fallback;
  }
  // Usable is checked before any window exists, because Pixel gives meaningful results only for a
  // layout whose tables were filled.
  const TrueColorFormat format(static_cast<uint32_t>(visual->red_mask),
                               static_cast<uint32_t>(visual->green_mask),
                               static_cast<uint32_t>(visual->blue_mask), depth);
  if (!format.Usable()) {
    diagnostics::ReportFailureFormatted(
        kWhere, "visual 0x%lx (depth %d, masks 0x%lx 0x%lx 0x%lx) has no layout to draw in",
        XVisualIDFromVisual(visual), depth, visual->red_mask, visual->green_mask,
        visual->blue_mask);
    return false;
  }
  // A window of a visual other than its parent's needs a colormap of that visual
  // (CopyFromParent is a BadMatch), and a border pixel rather than the parent's border.
  const Colormap colormap = XCreateColormap(display, RootWindowOfScreen(screen), visual, AllocNone);
  if (colormap == 0 || trap.ErrorsSoFar()) {
    diagnostics::ReportFailureFormatted(kWhere, "XCreateColormap for visual 0x%lx failed (%s)",
                                        XVisualIDFromVisual(visual), trap.LatestError().c_str());
    return false;
  }
  XSetWindowAttributes attributes{};
  attributes.event_mask = kEventMask;
  attributes.colormap = colormap;
  // Opaque black in this visual, until the first picture.
  attributes.background_pixel = format.OpaqueBits();
  attributes.border_pixel = format.OpaqueBits();
  const Window window =
      XCreateWindow(display, parent_window, 0, 0, static_cast<unsigned>(graphics.Width()),
                    static_cast<unsigned>(graphics.Height()), 0, depth, InputOutput, visual,
                    CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &attributes);
  // XCreateWindow returns an id without waiting for the server, so a non-zero id does not prove
  // that the window exists; the trap is asked as well.
  if (window == 0 || trap.ErrorsSoFar()) {
    diagnostics::ReportFailureFormatted(
        kWhere, "XCreateWindow in 0x%lx (visual 0x%lx, depth %d) failed (%s)", parent_window,
        XVisualIDFromVisual(visual), depth, trap.LatestError().c_str());
    return false;
  }
  // XEmbed: protocol version 0, flags XEMBED_MAPPED.
  const Atom xembed_info = XInternAtom(display, "_XEMBED_INFO", False);
  // Xlib takes property data of format 32 as an array of long, even where a long has 64 bits, so
  // uint32_t would be wrong here.
  const long info[2] = {0, 1};
  XChangeProperty(display, window, xembed_info, xembed_info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  XStoreName(display, window, "Brindle editor");

  // The image takes the bits per pixel and the row padding the server has for
  // this depth (bytes_per_line 0: Xlib works it out).
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(graphics.Width()),
                               static_cast<unsigned>(graphics.Height()), 32, 0);
  if (image == nullptr) {
    diagnostics::ReportFailureFormatted(kWhere, "XCreateImage for depth %d failed", depth);
    return false;
  }
  // Pixels can be stored as whole uint32_t words only when the image has 32 bits per pixel in this
  // machine's byte order; otherwise XPutPixel has to place them.
  const bool host_words = image->bits_per_pixel == 32 && image->byte_order == HostByteOrder();
  if (host_words && format.KeepsWords() && format.OpaqueBits() == 0 &&
      image->bytes_per_line == graphics.Width() * 4) {
    // The graphics' words (0xAARRGGBB) are this visual's pixels; the depth has no alpha.
    pixel_path_ = PixelPath::kAsIs;
    // The image borrows the graphics' own buffer, so nothing is copied before sending, but that
    // buffer must not move while the window is open. The cast drops const for XImage's sake;
    // XPutImage only reads.
    image->data = reinterpret_cast<char*>(const_cast<uint32_t*>(graphics.Pixels().Data()));
  } else {
    pixel_path_ = host_words ? PixelPath::kWords : PixelPath::kPutPixel;
    // bytes_per_line includes the row padding, so it can exceed the width times the pixel size.
    const size_t bytes =
        static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(graphics.Height());
    // Rounded up to whole words: 10 bytes would take 3. The vector is not resized again while the
    // image points into it.
    converted_.assign((bytes + 3) / 4, 0);
    image->data = reinterpret_cast<char*>(converted_.data());
  }
  format_.emplace(format);
  display_ = display;
  window_ = window;
  colormap_ = colormap;
  gc_ = XCreateGC(display, window, 0, nullptr);
  image_ = image;
  graphics_ = &graphics;
  // Mapped last, when the members Handle and Present need are set; the Expose that follows brings
  // the first picture.
  XMapWindow(display, window);
  return true;
}

// Can be called repeatedly: without a connection there is nothing to do. Open and the destructor
// rely on this.
void X11EditorWindow::Close() {
  Display* display = AsDisplay(display_);
  if (display == nullptr) return;
  {
    // The inner block ends the trap while the connection it was given is still open.
    XErrorTrap trap(display);
    if (XImage* image = static_cast<XImage*>(image_)) {
      image->data = nullptr;  // the pixels are not Xlib's to free
      XDestroyImage(image);
    }
    if (gc_) XFreeGC(display, static_cast<GC>(gc_));
    // Gone already when the host destroyed its window first.
    if (window_ && !window_destroyed_) XDestroyWindow(display, window_);
    if (colormap_) XFreeColormap(display, colormap_);
  }
  // Comes after the single resources are freed, since those requests need the connection.
  XCloseDisplay(display);
  display_ = nullptr;
  window_ = 0;
  colormap_ = 0;
  gc_ = nullptr;
  image_ = nullptr;
  graphics_ = nullptr;
  window_destroyed_ = false;
  focus_before_ = 0;
  // The image that may have pointed into this storage is gone by now.
  converted_.clear();
  format_.reset();
}

// The connection's descriptor, for a caller that waits for events before it calls ProcessEvents;
// -1 while closed. Xlib may already have read events into its queue while waiting for a reply, so
// a quiet descriptor does not prove that nothing is pending.
int X11EditorWindow::EventFd() const {
  return display_ ? ConnectionNumber(AsDisplay(display_)) : -1;
}

void X11EditorWindow::TakeKeyboardFocus() {
  if (display_ == nullptr || window_destroyed_) return;
  XErrorTrap trap(AsDisplay(display_));
  Window focus = 0;
  int revert = RevertToParent;
  XGetInputFocus(AsDisplay(display_), &focus, &revert);
  // Remembers the previous holder only when it is another window, so a second call in a row does
  // not replace it with our own.
  if (focus != window_) {
    focus_before_ = focus;
    focus_revert_before_ = revert;
  }
  // RevertToParent hands the focus to the parent if this window stops being viewable while it has
  // the keyboard.
  XSetInputFocus(AsDisplay(display_), window_, RevertToParent, CurrentTime);
}

void X11EditorWindow::ReturnKeyboardFocus() {
  // 0 means both that nothing was remembered and that no window had the focus (None).
  if (display_ == nullptr || focus_before_ == 0) return;
  XErrorTrap trap(AsDisplay(display_));
  Window focus = 0;
  int revert = RevertToParent;
  XGetInputFocus(AsDisplay(display_), &focus, &revert);
  // Only if the keyboard is still ours: the user may have moved on meanwhile.
  // (PointerRoot and None are not windows to give it back to.)
  if (focus == window_ && focus_before_ != PointerRoot)
    XSetInputFocus(AsDisplay(display_), focus_before_, focus_revert_before_, CurrentTime);
  // Forgotten even when the focus was not handed back, so a repeated call does nothing.
  focus_before_ = 0;
}

// Sends one area of the picture to the window, converting just that area first where the visual
// needs it. With kAsIs both loops are skipped, as the image already reads the graphics' pixels.
void X11EditorWindow::Present(const PixelRect& area) {
  Display* display = AsDisplay(display_);
  if (display == nullptr || graphics_ == nullptr || window_destroyed_) return;
  XErrorTrap trap(display);
  const PixelBuffer& pixels = graphics_->Pixels();
  // The cut keeps the loops inside the picture and inside converted_, which was sized for the same
  // width and height in Open.
  const PixelRect region = area.Intersection(pixels.Bounds());
  if (region.HasNoArea()) return;
  XImage* image = static_cast<XImage*>(image_);
  const TrueColorFormat& format = *format_;
  if (pixel_path_ == PixelPath::kWords) {
    // Rows in converted_ are spaced by the image's padded length, those in `pixels` by the width,
    // so the two row starts are worked out separately.
    const size_t row_words = static_cast<size_t>(image->bytes_per_line) / 4;
    const uint32_t opaque = format.OpaqueBits();
    for (int y = region.top; y < region.bottom; ++y) {
      const uint32_t* from =
          pixels.Data() + static_cast<size_t>(pixels.Width()) * static_cast<size_t>(y);
      uint32_t* to = converted_.data() + row_words * static_cast<size_t>(y);
      // With the components already in place, setting the alpha bits is enough: 0x00123456 becomes
      // 0xFF123456 where the top byte is alpha. Otherwise the tables move them: with red and blue
      // swapped at depth 24, 0xFF112233 becomes 0x332211.
      if (format.KeepsWords()) {
        for (int x = region.left; x < region.right; ++x) to[x] = from[x] | opaque;
      } else {
        for (int x = region.left; x < region.right; ++x) to[x] = format.Pixel(from[x]);
      }
    }
  } else if (pixel_path_ == PixelPath::kPutPixel) {
    // XPutPixel stores at the image's pixel size and byte order. With 5, 6 and 5 bits and red on
    // top, 0xFFFF0000 is sent as 0xF800.
    for (int y = region.top; y < region.bottom; ++y)
      for (int x = region.left; x < region.right; ++x)
        XPutPixel(image, x, y, format.Pixel(pixels.At(x, y)));
  }
  XPutImage(display, window_, static_cast<GC>(gc_), image, region.left, region.top, region.left,
            region.top, static_cast<unsigned>(region.Width()),
            static_cast<unsigned>(region.Height()));
}

void X11EditorWindow::ProcessEvents() {
  Display* display = AsDisplay(display_);
  if (display == nullptr) return;
  XErrorTrap trap(display);
  // XPending reports what is waiting, so XNextEvent does not block and the loop ends when the
  // queue is empty.
  while (display_ != nullptr && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Handle(&event);
  }
}

void X11EditorWindow::Handle(const void* raw) {
  const XEvent& event = *static_cast<const XEvent*>(raw);
  // Events for other windows are dropped, and so is everything once Close has cleared graphics_.
  if (graphics_ == nullptr || event.xany.window != window_) return;
  switch (event.type) {
    // From here on Present and TakeKeyboardFocus do nothing, and Close skips XDestroyWindow.
    case DestroyNotify:
      // The host destroyed its window, and ours with it.
      if (event.xdestroywindow.window == window_) window_destroyed_ = true;
      break;
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      // Width and height become exclusive edges: 30 by 40 at (10, 20) gives {10, 20, 40, 60}. The
      // picture is already in memory, so exposed parts are sent again without redrawing the
      // controls.
      Present({e.x, e.y, e.x + e.width, e.y + e.height});
      break;
    }
    case ButtonPress: {
      const XButtonEvent& e = event.xbutton;
      const MouseModifiers m = ModifiersOf(e.state, e.button);
      // X reports the wheel as button presses. They leave by this branch, so they neither start a
      // drag nor count towards a double click.
      if (e.button >= Button4 && e.button <= 7) {
        // Wheel: 4 up, 5 down; 6 and 7 (sideways) move nothing.
        if (e.button == Button4 || e.button == Button5)
          graphics_->OnMouseWheel(e.x, e.y, m, e.button == Button4 ? 1.0 : -1.0);
        break;
      }
      // Compared with the last left press that was passed on as a plain press. Left presses on one
      // spot at 1000, 1300, 1500 and 1700 ms come out as press, double click, press, double click.
      const bool double_click = e.button == Button1 && e.time - last_press_time_ <= kDoubleClickMs &&
                                std::abs(e.x - last_press_x_) <= kDoubleClickDistance &&
                                std::abs(e.y - last_press_y_) <= kDoubleClickDistance &&
                                !double_click_pending_;
      if (double_click) {
        double_click_pending_ = true;  // a third press starts afresh
        graphics_->OnMouseDoubleClick(e.x, e.y, m);
      } else {
        double_click_pending_ = false;
        // Other buttons leave the remembered press alone, so they do not become the first half of
        // a double click.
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
      // A wheel step also sends a release; passing it on would give the graphics a mouse-up
      // without a mouse-down.
      if (e.button >= Button4) break;
      graphics_->OnMouseUp(e.x, e.y, ModifiersOf(e.state, e.button));
      break;
    }
    case MotionNotify: {
      // Motion with no button held is ignored. A drag with the middle button is passed on with
      // both left and right false.
      const XMotionEvent& e = event.xmotion;
      // The press grabs the pointer implicitly, so a drag goes on outside the window.
      if (e.state & (Button1Mask | Button2Mask | Button3Mask))
        graphics_->OnMouseDrag(e.x, e.y, ModifiersOf(e.state, 0));
      break;
    }
    case KeyPress: {
      // A copy, because XLookupString takes a pointer to a non-const event.
      XKeyEvent key = event.xkey;
      char text[8] = {};
      KeySym symbol = 0;
      const int length = XLookupString(&key, text, sizeof(text) - 1, &symbol, nullptr);
      // Stays kOther for keys that give neither a known symbol nor a single character, such as the
      // arrows; OnKey is told of these too.
      KeyInput press;
      // The symbols are tested before the text, because Backspace, Enter and Escape also yield one
      // control character and would otherwise arrive as kCharacter. Control with a letter still
      // does: Control+A arrives as character 1.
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
