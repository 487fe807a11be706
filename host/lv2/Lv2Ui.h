#pragma once

#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "framework/plug/HostSeam.h"
#include "host/lv2/Lv2ControlValues.h"
#include "host/lv2/Lv2Core.h"
#include "host/lv2/Lv2PortLayout.h"

namespace lv2 {

// One LV2 UI instance: a plug-in's editor on a core of its own, shown in a
// fixed-size X11 window inside the host's ui:parent. It knows the plug-in
// through its ports: edits leave through the host's write function as plain
// port values, port_event moves the knobs (and, where the host gives instance
// and data access, so do the values the DSP instance runs with, read on each
// idle: some hosts set the ports for a preset without telling the UI), and the
// meter ports' events (the DSP
// instance's levels) feed the editor's live display, once per idle. Every call
// comes on the host's UI thread; the UI needs no thread of its own (the host
// calls idle).
class Lv2Ui final : public plug::HostSeam {
 public:
  // The editor of `plugin` (one of plug::ModulePlugins()). Throws when the window
  // cannot be made (no display, no parent, no editor).
  // `instance` and `values` (either may be null) are the DSP instance and the
  // module's Lv2ControlValues, from the host's instance-access and data-access
  // features: with both the knobs also follow the values the instance runs with.
  Lv2Ui(const plug::PluginDescription& plugin, unsigned long parent, LV2UI_Write_Function write,
        LV2UI_Controller controller, const LV2UI_Touch* touch, const LV2UI_Resize* resize,
        LV2_Handle instance = nullptr, const Lv2ControlValues* values = nullptr);
  ~Lv2Ui() override;
  Lv2Ui(const Lv2Ui&) = delete;
  Lv2Ui& operator=(const Lv2Ui&) = delete;

  // The X11 Window id the host embeds.
  unsigned long Widget() const { return window_; }
  // A control port's new value (format 0, one float): a parameter's, or a meter's;
  // other ports and formats are ignored.
  void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
  // Handles window events, moves each knob whose value the DSP instance changed
  // (outside a gesture on it) and redraws; non-zero once the window is gone.
  int Idle();

  // Edits from the editor, as port writes with ui:touch gestures around them.
  void BeginEdit(int parameter_index) override;
  void PerformEdit(int parameter_index, double normalized) override;
  void EndEdit(int parameter_index) override;

 private:
  void Touch(int parameter_index, bool grabbed);
  // The knobs to the DSP instance's values that changed since the last look.
  void FollowInstance();

  const Lv2PortLayout layout_;
  Lv2Core core_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_;
  void* display_ = nullptr;  // Display* of the frame window
  unsigned long window_ = 0;
  std::vector<bool> gesture_open_;
  LV2_Handle instance_;
  const Lv2ControlValues* values_;
  std::vector<float> followed_;  // the instance's values at the last look (or at opening); NaN before any
  // The meters' latest values, and whether any came since the display last had them.
  std::vector<double> meters_;
  bool meters_arrived_ = false;
  std::chrono::steady_clock::time_point meters_shown_{};
};

}  // namespace lv2
