#pragma once

// A factory preset chosen in a real Ardour session, the same for every format
// Ardour loads the plug-ins in: a knob turned, the preset chosen, the session
// saved and loaded again, then the knob turned once more and the same (now
// current) preset chosen again and the session saved. At each save the values
// Ardour records for its controls must be the plug-in's, and the preset's.

#include <filesystem>
#include <map>
#include <string>

#include "tests/vst3/ArdourHarness.h"

namespace vst3test {

struct ArdourPresetCase {
  std::string plugin_type;     // ARDOUR.PluginType: "VST3", "LV2", "LXVST"
  std::string plugin_id;       // what ARDOUR.LuaAPI.new_plugin finds it by
  std::string processor_name;  // the name the session gives its processor
  int first_control;           // Ardour's control numbers compared, first to last
  int last_control;
  int knob;                    // the control turned away from the preset
  double knob_value;           // in Ardour's unit for the format
  std::string preset;          // the factory preset's label
};

// The values Ardour saved for `processor_name`'s controls in `session_file`, by
// control number (each <Controllable>'s "parameter"): what Ardour itself records.
std::map<int, double> RecordedControls(const std::filesystem::path& session_file,
                                       const std::string& processor_name);

// Runs both sessions on `path_variable` (the plug-ins there already scanned when
// the format needs it) and checks them (GoogleTest expectations).
void ExpectPresetKeptInArdour(ArdourHarness& ardour, const std::string& bundle,
                              const std::string& path_variable, const ArdourPresetCase& c);

}  // namespace vst3test
