/*
 * Generates Lua for two Ardour runs, then compares what the scripts report with what the session
 * file holds. One generator serves both runs, a flag switching on the second run's extra steps.
 * The values reported right after the preset was chosen in the first run are the reference for
 * each later comparison: the saved XML, the reload and the second choice. The second run works on
 * the session the first one left, so the order of the two is fixed.
 */
#include "tests/vst3/ArdourPresetSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vst3test {

namespace fs = std::filesystem;

namespace {

// Ardour keeps single precision: values agree to a float's resolution.
constexpr double kTolerance = 1e-4;

// A file that can't be opened gives an empty string, so the caller finds no controls and its count
// checks fail.
std::string FileText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The value of attribute `name` in the element text `element`, or empty.
std::string Attribute(const std::string& element, const std::string& name) {
  // The leading space keeps a longer attribute name that ends in `name` from matching: " id=" is
  // not found in "plugin-id=".
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size();
  // XML entities stay as written: a value saved with &amp; is returned with &amp;.
  return element.substr(begin, element.find('"', begin) - begin);
}

// build() turns the knob and chooses the preset; inspect() reports the reloaded
// values and, in the second session (`again`), turns the knob, chooses the
// current preset again and saves.
std::string Functions(const ArdourPresetCase& c, bool again) {
  std::ostringstream lua;
  // The case's strings go into Lua long brackets, so quotes need no escaping but "]]" must not
  // occur in them. The stream prints knob_value with six significant digits: -42.0 becomes -42,
  // but 1234.567 would become 1234.57 and miss kTolerance.
  lua << "local again = " << (again ? "true" : "false") << "\n"
      << "local first, last, knob, knob_value = " << c.first_control << ", " << c.last_control
      << ", " << c.knob << ", " << c.knob_value << "\n"
      << "local preset = [[" << c.preset << "]]\n"
      << R"lua(
local function values(tag, proc)
  for i = first, last do report(tag .. i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
end
local function turn(tag, proc)
  ARDOUR.LuaAPI.set_processor_param(proc, knob, knob_value)
  ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)
  report(tag, ARDOUR.LuaAPI.get_processor_param(proc, knob))
end
local function choose(tag, proc)
  local plugin = proc:to_plugininsert():plugin(0)
  local record = plugin:preset_by_label(preset)
  report(tag, record ~= nil and plugin:load_preset(record))
  -- The host hands a chosen program to the plug-in with its next blocks.
  ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)
  ARDOUR.LuaAPI.usleep(200000)
  values(tag, proc)
end
local function build()
  local tracks = Session:new_audio_track(1, 1, nil, 1, "Shaper",
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
)lua"
      << "  local proc = ARDOUR.LuaAPI.new_plugin(Session, [[" << c.plugin_id
      << "]], ARDOUR.PluginType." << c.plugin_type << ", \"\")\n"
      << R"lua(
  report("added", tracks:front():add_processor_by_index(proc, 0, nil, true) == 0)
  turn("turned", proc)
  choose("chosen", proc)
end
local function inspect()
  local proc = Session:route_by_name("Shaper"):nth_plugin(0)
  if proc:isnil() then return end
  values("reloaded", proc)
  if again then
    turn("turned_again", proc)
    choose("chosen_again", proc)
    report("saved_again", Session:save_state("", false, false, false, false, false) == 0)
  end
end
)lua";
  return lua.str();
}

}  // namespace

std::map<int, double> RecordedControls(const fs::path& session_file,
                                       const std::string& processor_name) {
  std::map<int, double> controls;
  const std::string xml = FileText(session_file);
  const size_t processor = xml.find("<Processor id=");
  for (size_t at = processor; at != std::string::npos; at = xml.find("<Processor id=", at + 1)) {
    // Only the opening tag is searched, so the name of a nested element can't select the wrong
    // processor.
    const std::string head = xml.substr(at, xml.find('>', at) - at);
    if (Attribute(head, "name") != processor_name) continue;
    const size_t end = xml.find("</Processor>", at);
    // The search runs on past this processor, and `k < end` stops it at the closing tag. It also
    // ends the loop when nothing more is found, as npos is never below `end`.
    for (size_t k = xml.find("<Controllable ", at); k < end; k = xml.find("<Controllable ", k + 1)) {
      const std::string element = xml.substr(k, xml.find("/>", k) - k);
      const std::string parameter = Attribute(element, "parameter");
      if (!parameter.empty()) controls[std::atoi(parameter.c_str())] = std::atof(Attribute(element, "value").c_str());
    }
    // The first processor of that name wins; later ones are not merged into the map.
    break;
  }
  return controls;
}

void ExpectPresetKeptInArdour(ArdourHarness& ardour, const std::string& bundle,
                              const std::string& path_variable, const ArdourPresetCase& c) {
  const fs::path session_file = ardour.SessionFolder() / "brindle.ardour";
  const auto first = ardour.RunSession(bundle, Functions(c, false), path_variable);
  ASSERT_TRUE(first.Finished()) << first.status << ":\n" << first.output;
  EXPECT_EQ(first.results.at("added"), "true");
  EXPECT_EQ(first.results.at("chosen"), "true") << first.output;
  EXPECT_NEAR(first.Number("turned"), c.knob_value, kTolerance);
  // Guards against a preset that does nothing: with the knob at -42, the value after choosing must
  // differ by more than 0.001.
  EXPECT_GT(std::abs(first.Number("chosen" + std::to_string(c.knob)) - c.knob_value), 10 * kTolerance)
      << "the preset did not move the knob";
  // Read before the second run, whose script saves the session again.
  const std::map<int, double> saved = RecordedControls(session_file, c.processor_name);
  for (int i = c.first_control; i <= c.last_control; ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    const double chosen = first.Number("chosen" + std::to_string(i));
    // Stops here when the control is missing, as at() below would throw.
    ASSERT_EQ(saved.count(i), 1u) << "no value saved";
    EXPECT_NEAR(saved.at(i), chosen, kTolerance) << "Ardour recorded another value";
    EXPECT_NEAR(first.Number("reloaded" + std::to_string(i)), chosen, kTolerance);
  }

  const auto second = ardour.ReloadSession(Functions(c, true), path_variable);
  ASSERT_TRUE(second.Finished()) << second.status << ":\n" << second.output;
  EXPECT_NEAR(second.Number("turned_again"), c.knob_value, kTolerance);
  EXPECT_EQ(second.results.at("chosen_again"), "true");
  EXPECT_EQ(second.results.at("saved_again"), "true");
  const std::map<int, double> saved_again = RecordedControls(session_file, c.processor_name);
  for (int i = c.first_control; i <= c.last_control; ++i) {
    SCOPED_TRACE("control " + std::to_string(i) + " after choosing the current preset again");
    // Still the first run's value, so a drift over reload and second choice shows up.
    const double chosen = first.Number("chosen" + std::to_string(i));
    EXPECT_NEAR(second.Number("chosen_again" + std::to_string(i)), chosen, kTolerance);
    ASSERT_EQ(saved_again.count(i), 1u);
    EXPECT_NEAR(saved_again.at(i), chosen, kTolerance);
  }
}

}  // namespace vst3test
