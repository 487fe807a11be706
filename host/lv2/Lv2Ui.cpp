#include "host/lv2/Lv2Ui.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "framework/graphics/X11ErrorTrap.h"
#include "framework/plug/Diagnostics.h"
#include "framework/plug/IPlugBase.h"

namespace lv2 {

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// The UI's core never processes audio: the smallest scratch will do.
constexpr int kUiPiece = 1;
constexpr double kUiRate = 48000.0;
// How often hosts send a UI output ports' values, as a first report's span.
constexpr double kUiMeterReportsPerSecond = 25.0;

}  // namespace

Lv2Ui::Lv2Ui(const plug::PluginDescription& plugin, unsigned long parent,
             LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch,
             const LV2UI_Resize* resize, LV2_Handle instance, const Lv2ControlValues* values)
    : layout_(plugin),
      core_(plug::CreatePlug(plugin), kUiRate, kUiPiece),
      write_(write),
      controller_(controller),
      touch_(touch),
      gesture_open_(static_cast<size_t>(core_.ParameterCount()), false),
      instance_(instance),
      values_(values != nullptr && values->value != nullptr && instance != nullptr ? values : nullptr),
      followed_(static_cast<size_t>(core_.ParameterCount()), std::nanf("")),
      meters_(layout_.MeterCount()) {
  for (int m = 0; m < plugin.meters.size(); ++m) meters_[static_cast<size_t>(m)] = plugin.meters[m].minimum;
  if (parent == 0 || write == nullptr) throw std::invalid_argument("no parent or write function");
  if (!core_.HasEditor()) throw std::runtime_error("no editor");
  const int width = core_.EditorWidth();
  const int height = core_.EditorHeight();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    throw std::runtime_error(std::string("cannot open the X display \"") + XDisplayName(nullptr) +
                             "\"");
  // A frame of the editor's fixed size, with size hints that say so, for hosts
  // that size their container from the embedded window; the editor draws inside it.
  Window window = 0;
  std::string problem;
  {
    plug::XErrorTrap trap(display);
    XWindowAttributes parent_attributes;
    if (XGetWindowAttributes(display, static_cast<Window>(parent), &parent_attributes) &&
        !trap.ErrorsSoFar()) {
      XSetWindowAttributes attributes{};
      attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
      window = XCreateWindow(display, static_cast<Window>(parent), 0, 0,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
      if (trap.ErrorsSoFar()) {
        window = 0;
        problem = "no frame in the parent window (" + trap.LatestError() + ")";
      }
    } else {
      problem = "the parent window is not there (" + trap.LatestError() + ")";
    }
  }
  if (window == 0) {
    XCloseDisplay(display);
    throw std::runtime_error(problem);
  }
  XSizeHints* hints = XAllocSizeHints();
  if (hints != nullptr) {
    hints->flags = PMinSize | PMaxSize | PBaseSize | PSize;
    hints->min_width = hints->max_width = hints->base_width = hints->width = width;
    hints->min_height = hints->max_height = hints->base_height = hints->height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }
  XStoreName(display, window, plugin.effect_name);
  XMapWindow(display, window);
  // The editor's own connection must see the frame before building inside it.
  XSync(display, False);
  display_ = display;
  window_ = window;
  core_.SetHostSeam(this);
  if (!core_.OpenEditor(window_)) {
    core_.SetHostSeam(nullptr);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    throw std::runtime_error("editor window did not open");
  }
  if (resize != nullptr && resize->ui_resize != nullptr)
    resize->ui_resize(resize->handle, width, height);
  // What the instance last ran with is no news: the host's port events give the
  // knobs their values (a host may have set the ports since, without running the
  // instance, as Qtractor does while stopped); only later changes are followed.
  if (values_ != nullptr) {
    for (int i = 0; i < core_.ParameterCount(); ++i)
      followed_[static_cast<size_t>(i)] = values_->value(instance_, static_cast<std::uint32_t>(i));
  }
}

Lv2Ui::~Lv2Ui() {
  core_.CloseEditor();
  core_.SetHostSeam(nullptr);
  Display* display = AsDisplay(display_);
  {
    // The host may have destroyed its parent, and our frame with it, already.
    plug::XErrorTrap trap(display);
    XDestroyWindow(display, static_cast<Window>(window_));
  }
  XCloseDisplay(display);
}

void Lv2Ui::PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer) {
  // Hosts may send the audio ports' events too (the ports after the controls);
  // those carry nothing for the editor.
  const int meter = layout_.MeterAt(port);
  if ((port >= layout_.ControlCount() && meter < 0) || format != 0) return;
  if (size != sizeof(float) || buffer == nullptr) {
    plug::diagnostics::ReportMisuse("LV2 UI port_event", "a control value that is not one float");
    return;
  }
  const double value = static_cast<double>(*static_cast<const float*>(buffer));
  if (meter >= 0) {
    meters_[static_cast<size_t>(meter)] = value;
    meters_arrived_ = true;
    return;
  }
  core_.SetPlain(static_cast<int>(port), value);
}

int Lv2Ui::Idle() {
  // The frame asks for no events; drop whatever arrives so the queue stays empty.
  Display* display = AsDisplay(display_);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
  if (meters_arrived_) {
    // The levels stand for the time since the last ones, on the UI core's clock.
    const auto now = std::chrono::steady_clock::now();
    const double seconds = meters_shown_ == std::chrono::steady_clock::time_point{}
                               ? 1.0 / kUiMeterReportsPerSecond
                               : std::chrono::duration<double>(now - meters_shown_).count();
    core_.ShowMeters(meters_.data(), static_cast<int>(meters_.size()),
                     static_cast<int>(std::lround(std::min(seconds, 1.0) * kUiRate)));
    meters_shown_ = now;
    meters_arrived_ = false;
  }
  FollowInstance();
  core_.EditorIdle();
  return core_.EditorOpen() ? 0 : 1;
}

void Lv2Ui::FollowInstance() {
  if (values_ == nullptr) return;
  for (int i = 0; i < core_.ParameterCount(); ++i) {
    const size_t k = static_cast<size_t>(i);
    // A knob being dragged stays with the hand; it follows once let go.
    if (gesture_open_[k]) continue;
    const float value = values_->value(instance_, static_cast<std::uint32_t>(i));
    if (std::isnan(value) || value == followed_[k]) continue;
    followed_[k] = value;
    core_.SetPlain(i, static_cast<double>(value));
  }
}

void Lv2Ui::Touch(int parameter_index, bool grabbed) {
  if (touch_ != nullptr && touch_->touch != nullptr)
    touch_->touch(touch_->handle, static_cast<std::uint32_t>(parameter_index), grabbed);
}

void Lv2Ui::BeginEdit(int parameter_index) {
  if (parameter_index < 0 || parameter_index >= core_.ParameterCount()) return;
  gesture_open_[static_cast<size_t>(parameter_index)] = true;
  Touch(parameter_index, true);
}

void Lv2Ui::PerformEdit(int parameter_index, double) {
  if (parameter_index < 0 || parameter_index >= core_.ParameterCount()) return;
  // The core has stored the edit: its plain value is what the port gets.
  const float value = static_cast<float>(core_.Plain(parameter_index));
  // An edit outside a drag (a typed value) is a gesture of its own.
  const bool lone = !gesture_open_[static_cast<size_t>(parameter_index)];
  if (lone) Touch(parameter_index, true);
  write_(controller_, static_cast<std::uint32_t>(parameter_index), sizeof value, 0, &value);
  if (lone) Touch(parameter_index, false);
}

void Lv2Ui::EndEdit(int parameter_index) {
  if (parameter_index < 0 || parameter_index >= core_.ParameterCount()) return;
  gesture_open_[static_cast<size_t>(parameter_index)] = false;
  Touch(parameter_index, false);
}

}  // namespace lv2
