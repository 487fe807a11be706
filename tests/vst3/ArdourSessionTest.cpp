// Ardour runs the effect: a session on the Dummy backend with one mono track and
// Brindle on it, two settings changed, the session saved, closed and loaded again.
// What Ardour reports back after the reload is what the effect restored.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/vst3/ArdourHarness.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace vst3test {
namespace {

// Ardour numbers the controls it shows: Bypass first (the Preset parameter is a
// program change and hidden), then the effect's eight.
// Lua references to routes and processors keep them alive: each step runs in a
// function of its own and the references are collected before a session closes.
const std::string kScript = R"lua(

local function build()
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Drums",
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local track = tracks:front()
  local proc = ARDOUR.LuaAPI.new_plugin(Session, "Brindle", ARDOUR.PluginType.VST3, "")
  report("created", not proc:isnil())
  report("added", track:add_processor_by_index(proc, 0, nil, true) == 0)
  local insert = proc:to_plugininsert()
  local plugin = insert:plugin(0)
  report("name", plugin:name())
  report("maker", plugin:maker())
  report("inputs", insert:natural_input_streams():n_audio())
  report("outputs", insert:natural_output_streams():n_audio())
  report("controls", plugin:parameter_count())
  report("label0", plugin:parameter_label(0))
  report("label6", plugin:parameter_label(6))
  report("set_power", ARDOUR.LuaAPI.set_processor_param(proc, 1, 50))
  report("set_threshold", ARDOUR.LuaAPI.set_processor_param(proc, 6, -45))
end

)lua";

TEST(ArdourSessionTest, SettingsSurviveSavingAndReloadingASession) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto run = ardour.RunSession(Vst3TestModule::BuiltBundle(),
                                     kScript + ArdourHarness::InspectReloadedPlugin(9));
  const auto& results = run.results;
  const std::string& output = run.output;
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << output;

  EXPECT_EQ(results.at("created"), "true") << output;
  EXPECT_EQ(results.at("added"), "true") << output;
  EXPECT_EQ(results.at("name"), "Brindle");
  EXPECT_EQ(results.at("maker"), "Dunmarsh");
  EXPECT_EQ(results.at("inputs"), "1");
  EXPECT_EQ(results.at("outputs"), "2");
  EXPECT_EQ(results.at("controls"), "9");
  EXPECT_EQ(results.at("label0"), "Bypass");
  EXPECT_EQ(results.at("label6"), "Threshold");
  EXPECT_EQ(results.at("set_power"), "true");
  EXPECT_EQ(results.at("set_threshold"), "true");
  EXPECT_EQ(results.at("saved"), "true");
  ASSERT_EQ(results.count("reloaded"), 1u) << output;

  // Values pass through single precision in Ardour.
  const double tolerance = 1e-4;
  EXPECT_NEAR(run.Number("value0"), 0.0, tolerance);    // Bypass
  EXPECT_NEAR(run.Number("value1"), 50.0, tolerance);   // Power, changed
  EXPECT_NEAR(run.Number("value2"), 10.0, tolerance);   // Attack
  EXPECT_NEAR(run.Number("value3"), 10.0, tolerance);   // Attack Ratio
  EXPECT_NEAR(run.Number("value4"), 10.0, tolerance);   // Release
  EXPECT_NEAR(run.Number("value5"), 100.0, tolerance);  // Release Ratio
  EXPECT_NEAR(run.Number("value6"), -45.0, tolerance);  // Threshold, changed
  EXPECT_NEAR(run.Number("value7"), 2.0, tolerance);    // Slope
  EXPECT_NEAR(run.Number("value8"), -2.0, tolerance);   // Softness
}

}  // namespace
}  // namespace vst3test
