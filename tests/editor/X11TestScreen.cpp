/*
 * Plays the host's side of an X11 editor test over one shared connection to a private Xvfb.
 * Shared() starts the server and connects on first use, and the other methods then create parent
 * windows, look at what is inside them and send input. Requests end in XSync or wait for a reply,
 * so the server has handled them when a method returns. The client that owns the window still has
 * to read its events, so callers must keep driving the editor before they check a result.
 */
#include "tests/editor/X11TestScreen.h"

#include <X11/Xutil.h>

#include <vector>

namespace editor_test {

// Starting the server is tried once per process and the outcome is kept: later calls return the
// same screen, or null with the same reason, without another wait.
X11TestScreen* X11TestScreen::Shared(std::string* problem, bool* missing) {
  // Lives until the process ends; its destructor stops the server.
  static std::unique_ptr<X11TestScreen> screen;
  static std::string why;
  static bool absent = false;
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto server = std::make_unique<XvfbServer>();
    if (!server->Running()) {
      why = server->Problem();
      // Stays false for every other failure, which lets the fixtures skip when Xvfb is not
      // installed but fail when it is broken.
      absent = server->XvfbMissing();
    } else if (::Display* display = XOpenDisplay(server->Display().c_str())) {
      // The screen takes over the server. Its destructor closes the connection first, and the
      // server member is stopped after that.
      screen.reset(new X11TestScreen(std::move(server), display));
    } else {
      why = "cannot connect to Xvfb";
    }
  }
  if (problem) *problem = why;
  if (missing) *missing = absent;
  return screen.get();
}

Window X11TestScreen::CreateParent(int x, int y, int width, int height) {
  const int screen = DefaultScreen(display_);
  const Window window =
      XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, WhitePixel(display_, screen));
  XMapWindow(display_, window);
  // Once this returns the window exists on the server, so another client can use its id as a
  // parent.
  XSync(display_, False);
  return window;
}

void X11TestScreen::DestroyWindow(Window window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

std::vector<Window> X11TestScreen::Children(Window parent) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  XSync(display_, False);
  if (XQueryTree(display_, parent, &root, &up, &children, &count)) {
    // With no children the list is null and the count 0, which gives an empty vector.
    result.assign(children, children + count);
    if (children) XFree(children);
  }
  return result;
}

plug::PixelBuffer X11TestScreen::Screenshot(Window window, int width, int height) {
  XSync(display_, False);
  // If no image can be had, the caller gets this zero-filled buffer, whose pixels have alpha 0 and
  // so never match an opaque render.
  plug::PixelBuffer shot(width, height, 0);
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  // The server's 24-bit pixels carry no alpha, so it is forced to opaque: 0x123456 becomes
  // 0xFF123456.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) shot.At(x, y) = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
  XDestroyImage(image);
  return shot;
}

bool X11TestScreen::HasProperty(Window window, const char* name) {
  // True means look up only: a name no client has interned yields None, and no atom is created by
  // asking.
  const Atom atom = XInternAtom(display_, name, True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The call also succeeds for an absent property and then reports type None, so both conditions
  // are needed. The value itself is dropped.
  const bool found = XGetWindowProperty(display_, window, atom, 0, 16, False, AnyPropertyType, &type,
                                        &format, &items, &after, &data) == Success &&
                     type != None;
  if (data) XFree(data);
  return found;
}

namespace {

// Coordinates are relative to `window`. By X convention `state` holds the buttons down before the
// event, so a release of button 1 carries Button1Mask and its press does not.
XEvent ButtonEvent(::Display* display, Window window, int type, int x, int y, unsigned button,
                   unsigned state, Time time) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.button = button;
  event.xbutton.state = state;
  event.xbutton.time = time;
  event.xbutton.same_screen = True;
  return event;
}

}  // namespace

void X11TestScreen::Press(Window window, int x, int y, unsigned button, unsigned state, Time time) {
  XEvent event = ButtonEvent(display_, window, ButtonPress, x, y, button, state, time);
  // The event goes to clients that selected this mask on the window; the server's real pointer and
  // buttons do not change, which is why callers pass `state` themselves.
  XSendEvent(display_, window, False, ButtonPressMask, &event);
  XSync(display_, False);
}

void X11TestScreen::Release(Window window, int x, int y, unsigned button, unsigned state) {
  XEvent event = ButtonEvent(display_, window, ButtonRelease, x, y, button, state, 0);
  XSendEvent(display_, window, False, ButtonReleaseMask, &event);
  XSync(display_, False);
}

void X11TestScreen::Motion(Window window, int x, int y, unsigned state) {
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.display = display_;
  event.xmotion.window = window;
  event.xmotion.root = DefaultRootWindow(display_);
  event.xmotion.x = x;
  event.xmotion.y = y;
  event.xmotion.state = state;
  event.xmotion.same_screen = True;
  XSendEvent(display_, window, False, PointerMotionMask, &event);
  XSync(display_, False);
}

void X11TestScreen::Key(Window window, unsigned long keysym) {
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display_;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display_);
  // Only a key press is sent, with no modifiers, so a keysym that needs Shift arrives as its key's
  // unshifted symbol.
  event.xkey.keycode = XKeysymToKeycode(display_, keysym);
  event.xkey.same_screen = True;
  XSendEvent(display_, window, False, KeyPressMask, &event);
  XSync(display_, False);
}

}  // namespace editor_test
