#pragma once

// A sample that is not a number in a real Ardour session, the same for every format
// Ardour loads the splitters in: a take with one every four seconds (as upstream
// plug-ins emit them now and then) through the mono and the stereo splitter,
// bounced by Ardour. The sustained part used to fall silent for good after the
// first one (or stay not a number), the transient part carrying everything; now
// the bad sample is read as silence (transient and sustain 0 there) and the split goes on as
// before it. One Ardour run for both.

#include <string>
#include <vector>

#include "framework/plug/PluginDescription.h"

namespace vst3test {

struct ArdourSplitter {
  const plug::PluginDescription* description;
  // What ARDOUR.LuaAPI.new_plugin finds it by: the LV2 URI, the VST3 class name.
  std::string plugin_id;
};

// Runs the session with `bundle` on Ardour's `path_variable` (LV2_PATH, VST3_PATH),
// the plug-ins as ARDOUR.PluginType `plugin_type` (LV2, VST3), and checks Ardour's
// bounces (GoogleTest expectations).
void ExpectSplitAfterABadSampleInArdour(const std::string& bundle, const std::string& path_variable,
                                        const std::string& plugin_type,
                                        const std::vector<ArdourSplitter>& splitters);

}  // namespace vst3test
