#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>
#include <string>

#include "framework/plug/PluginDescription.h"

namespace lv2 {

// The DSP instance's control values as the module's own UI reads them: the
// plug-in's extension data under ControlValuesUri, which the UI reaches through
// the host's data-access feature and calls with the instance from the host's
// instance-access feature. With it the knobs follow what the instance runs with
// even where a host sets the control ports (a preset it applies) without
// telling the UI.
struct Lv2ControlValues {
  // The value `instance` last took from control port `port`; NaN for a port that
  // is not a control. Any thread; lock-free, allocates nothing.
  float (*value)(LV2_Handle instance, std::uint32_t port);
};

// "<plug-in URI>#control-values".
inline std::string ControlValuesUri(const plug::PluginDescription& plugin) {
  return std::string(plugin.identity.lv2_uri) + "#control-values";
}

}  // namespace lv2
