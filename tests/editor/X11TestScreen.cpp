/*
 * Runs the host's side of the X11 editor tests: it starts one Xvfb server per screen depth, makes
 * parent windows on it, reads windows back as pixels and sends them synthetic input. Shared hands
 * out the screen, and the other methods work through that screen's single display connection.
 * Editors connect on their own through DISPLAY, so methods that create, destroy or send finish
 * with XSync, which makes the server process the request before an editor is asked to react.
 * Windows made with a given visual also own a colormap, which is kept by window until
 * DestroyWindow frees it.
 */
#include "tests/editor/X11TestScreen.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace editor_test {

// Starts a server the first time a depth is asked for and answers from the map afterwards. A null
// result comes with the reason in `problem`, and `missing` tells an absent Xvfb from one that
// failed.
X11TestScreen* X11TestScreen::Shared(std::string* problem, bool* missing, int depth) {
  // Each lives until the process ends; its destructor stops its server.
  struct Started {
    std::unique_ptr<X11TestScreen> screen;
    std::string why;
    bool absent = false;
  };
  static std::map<int, Started> started;
  auto found = started.find(depth);
  if (found == started.end()) {
    // The entry is made before the start is tried, so a failure is remembered too: later calls for
    // that depth report the same reason at once and do not try again.
    Started& s = started[depth];
    auto server = std::make_unique<XvfbServer>(depth);
    if (!server->Running()) {
      s.why = server->Problem();
      s.absent = server->XvfbMissing();
    } else if (::Display* display = XOpenDisplay(server->Display().c_str())) {
      // The constructor is private, which rules out make_unique. The screen takes over the server,
      // so both live and end together.
      s.screen.reset(new X11TestScreen(std::move(server), display));
    } else {
      s.why = "cannot connect to Xvfb";
    }
    // `found` still points at the end of the map from before the insertion, so it is looked up
    // again.
    found = started.find(depth);
  }
  const Started& s = found->second;
  // Set on each call, not only at the start: a test on another depth may have pointed DISPLAY at
  // its own server since.
  if (s.screen) setenv("DISPLAY", s.screen->server_->Display().c_str(), 1);
  if (problem) *problem = s.why;
  if (missing) *missing = s.absent;
  return s.screen.get();
}

Window X11TestScreen::CreateParent(int x, int y, int width, int height, const XVisualInfo* visual) {
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  if (visual == nullptr) {
    const Window window =
        XCreateSimpleWindow(display_, root, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, WhitePixel(display_, screen));
    XMapWindow(display_, window);
    // The editor uses another connection, so the window has to exist on the server before its id
    // is handed out.
    XSync(display_, False);
    return window;
  }
  XSetWindowAttributes attributes{};
  // A window whose visual differs from its parent's needs a colormap and a border pixel of its
  // own. The defaults are copied from the parent, and the server refuses them with BadMatch when
  // the depths or visuals differ.
  attributes.colormap = XCreateColormap(display_, root, visual->visual, AllocNone);
  attributes.border_pixel = 0;
  attributes.background_pixel = 0;
  const Window window =
      XCreateWindow(display_, root, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, visual->depth, InputOutput, visual->visual,
                    CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  colormaps_[window] = attributes.colormap;
  XMapWindow(display_, window);
  XSync(display_, False);
  return window;
}

void X11TestScreen::DestroyWindow(Window window) {
  // The server destroys the child windows along with this one, including an editor still embedded
  // in it.
  XDestroyWindow(display_, window);
  const auto colormap = colormaps_.find(window);
  if (colormap != colormaps_.end()) {
    XFreeColormap(display_, colormap->second);
    colormaps_.erase(colormap);
  }
  XSync(display_, False);
}

std::vector<XVisualInfo> X11TestScreen::Visuals(int visual_class, int depth, uint32_t red_mask,
                                                uint32_t green_mask, uint32_t blue_mask) {
  XVisualInfo wanted{};
  wanted.screen = DefaultScreen(display_);
  wanted.depth = depth;
  wanted.c_class = visual_class;
  wanted.red_mask = red_mask;
  wanted.green_mask = green_mask;
  wanted.blue_mask = blue_mask;
  long which = VisualScreenMask | VisualDepthMask | VisualClassMask;
  // The masks count only as a set, switched on by the red one: with `red_mask` 0, the green and
  // blue masks are ignored.
  if (red_mask != 0) which |= VisualRedMaskMask | VisualGreenMaskMask | VisualBlueMaskMask;
  int count = 0;
  XVisualInfo* infos = XGetVisualInfo(display_, which, &wanted, &count);
  // Without a match `infos` is null and `count` is 0, which makes an empty vector.
  std::vector<XVisualInfo> visuals(infos, infos + count);
  if (infos) XFree(infos);
  const Visual* default_visual = DefaultVisual(display_, DefaultScreen(display_));
  // Moves the default visual to the front and keeps the server's order for the rest.
  // FindHostVisual relies on this when it looks only at the first entry.
  std::stable_partition(visuals.begin(), visuals.end(),
                        [&](const XVisualInfo& v) { return v.visual == default_visual; });
  return visuals;
}

std::vector<Window> X11TestScreen::Children(Window parent) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  XSync(display_, False);
  // A failed query and a window without children both give an empty list.
  if (XQueryTree(display_, parent, &root, &up, &children, &count)) {
    result.assign(children, children + count);
    if (children) XFree(children);
  }
  return result;
}

const XVisualInfo* X11TestScreen::FindHostVisual(HostVisual which) {
  auto found = host_visuals_.find(which);
  // The address points into the map, whose entries do not move when others are added, so it stays
  // valid as long as the screen does.
  if (found != host_visuals_.end()) return &found->second;
  const bool argb = which == HostVisual::kArgb32;
  std::vector<XVisualInfo> visuals = Visuals(TrueColor, argb ? 32 : 24, 0xFF0000, 0xFF00, 0xFF);
  // The default visual can only be first in the list, so dropping that one entry leaves the
  // others. The 32-bit case takes whatever comes first.
  if (!argb && !visuals.empty() &&
      visuals.front().visual == DefaultVisual(display_, DefaultScreen(display_)))
    visuals.erase(visuals.begin());
  if (visuals.empty()) return nullptr;
  return &(host_visuals_[which] = visuals.front());
}

namespace {

// A component's 0..255 from a pixel, through its mask.
uint32_t Component(unsigned long pixel, unsigned long mask) {
  // Without this, a zero mask would keep the loop below from ever finding a set bit.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  // Scales to 0..255, and adding half of `max` rounds to the nearest. For the mask 0xF800, shift
  // is 11 and max is 31, so a value of 16 gives (4080 + 15) / 31 = 132. With 8 bits the value
  // comes out unchanged.
  return static_cast<uint32_t>((value * 255 + max / 2) / max);
}

}  // namespace

std::vector<unsigned long> X11TestScreen::RawPixels(Window window, int width, int height) {
  std::vector<unsigned long> pixels;
  // Only a viewable window can be read back (a host may map it a moment later).
  XWindowAttributes attributes;
  // XGetImage on a window that is not viewable raises an X error, and Xlib's default handler ends
  // the process. An empty result lets the caller try again later.
  if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
    return pixels;
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Row by row from the top, the order in which Screenshot indexes the result.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y));
  XDestroyImage(image);
  return pixels;
}

plug::PixelBuffer X11TestScreen::Screenshot(Window window, int width, int height) {
  // Returned as it is, all zeros, when the window cannot be read. Pixels that were read get alpha
  // 0xFF, so a window that is not ready cannot pass for an opaque picture, and a polling caller
  // goes on waiting.
  plug::PixelBuffer shot(width, height, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return shot;
  const Visual& visual = *attributes.visual;
  const std::vector<unsigned long> pixels = RawPixels(window, width, height);
  if (pixels.empty()) return shot;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
      // With the usual 24-bit masks, the pixel 0x123456 becomes 0xFF123456.
      shot.At(x, y) = 0xFF000000u | Component(p, visual.red_mask) << 16 |
                      Component(p, visual.green_mask) << 8 | Component(p, visual.blue_mask);
    }
  return shot;
}

bool X11TestScreen::HasProperty(Window window, const char* name) {
  // True means the atom is only looked up: a name no client has interned yet gives None, and
  // asking does not create it.
  const Atom atom = XInternAtom(display_, name, True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The call also succeeds when the window lacks the property, leaving `type` as None, so both
  // have to be checked.
  const bool found = XGetWindowProperty(display_, window, atom, 0, 16, False, AnyPropertyType, &type,
                                        &format, &items, &after, &data) == Success &&
                     type != None;
  if (data) XFree(data);
  return found;
}

namespace {

XEvent ButtonEvent(::Display* display, Window window, int type, int x, int y, unsigned button,
                   unsigned state, Time time) {
  // Zeroed first, so fields not set below, such as the position relative to the root, are sent as
  // 0.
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
  // With a mask and no propagation, the event goes only to clients that selected button presses on
  // this very window.
  XSendEvent(display_, window, False, ButtonPressMask, &event);
  XSync(display_, False);
}

void X11TestScreen::Release(Window window, int x, int y, unsigned button, unsigned state) {
  // X reports the buttons as they were just before the event, so a caller passes the mask of the
  // button being released. The time is sent as 0.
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
  // The mask of the held button belongs here; without it, the motion looks like plain hovering and
  // not a drag.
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
  // Events carry keycodes, so the keysym is mapped back through the server's keyboard. No modifier
  // state is set, so only symbols typed without Shift arrive as intended. Only the key press is
  // sent, with no release.
  event.xkey.keycode = XKeysymToKeycode(display_, keysym);
  event.xkey.same_screen = True;
  XSendEvent(display_, window, False, KeyPressMask, &event);
  XSync(display_, False);
}

}  // namespace editor_test
