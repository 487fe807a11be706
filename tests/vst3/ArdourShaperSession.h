#pragma once

// The shapers in a real Ardour session, the same for every format Ardour loads
// them in: drum-like takes on a mono and a stereo track with Strict I/O, Brindle
// Shaper on the first, Brindle Shaper Stereo on the second, rendered by Ardour's
// bounce at Transient Gain +6 dB and after the "Neutral" preset; every parameter
// beyond the splitter's set, the session saved, loaded again and read back. One
// Ardour run for all of it.

#include <string>
#include <vector>

#include "framework/plug/PluginDescription.h"

namespace vst3test {

struct ArdourShaper {
  const plug::PluginDescription* description;
  // What ARDOUR.LuaAPI.new_plugin finds it by: the LV2 URI, the VST3 class name.
  std::string plugin_id;
};

// Runs the session with `bundle` on Ardour's `path_variable` (LV2_PATH,
// VST3_PATH), the plug-ins as ARDOUR.PluginType `plugin_type` (LV2, VST3), and
// checks what Ardour rendered and read back (GoogleTest expectations).
void ExpectShapersInArdour(const std::string& bundle, const std::string& path_variable,
                           const std::string& plugin_type, const std::vector<ArdourShaper>& shapers);

}  // namespace vst3test
