// Ardour runs the bundle: a session on the Dummy backend, its input a sine, one
// mono track with Brindle added by URI, both outputs metered (the sine goes
// mostly to the sustain output, its onset to the transient one), two
// settings changed, the session saved, closed and loaded again, and the values
// read back from the reloaded plug-in.

#include <gtest/gtest.h>

#include <string>

#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/vst3/ArdourHarness.h"

namespace lv2test {
namespace {

using vst3test::ArdourHarness;

// Ardour numbers an LV2 plug-in's parameters by control port: 0 to 7 are ours.
// The Dummy backend's "Sine Wave" input, a steady -18 dBFS sine, is chosen before
// the session starts the engine (restarting a running engine is not safe there).
const std::string kFunctions = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Sine Wave") == 0)

local function build()
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Drums",
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local track = tracks:front()
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
      PBD.GroupControlDisposition.NoGroup)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, "urn:dunmarsh:brindle", ARDOUR.PluginType.LV2, "")
  report("created", not proc:isnil())
  report("added", track:add_processor_by_index(proc, 0, nil, true) == 0)
  local insert = proc:to_plugininsert()
  local plugin = insert:plugin(0)
  report("name", plugin:name())
  report("inputs", insert:natural_input_streams():n_audio())
  report("outputs", insert:natural_output_streams():n_audio())
  report("label0", plugin:parameter_label(0))
  report("label5", plugin:parameter_label(5))
  -- The largest peaks since the meter started, then since a reset once the sine is steady.
  local meter = track:peak_meter()
  ARDOUR.LuaAPI.usleep(300000)
  report("onset_transient", meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak))
  ARDOUR.LuaAPI.usleep(500000)
  meter:reset_max()
  ARDOUR.LuaAPI.usleep(500000)
  report("transient", meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak))
  report("sustain", meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
  report("set_power", ARDOUR.LuaAPI.set_processor_param(proc, 0, 50))
  report("set_threshold", ARDOUR.LuaAPI.set_processor_param(proc, 5, -45))
end

)lua";

TEST(Lv2ArdourSession, RendersBothOutputsAndKeepsSettingsAcrossSavingAndReloading) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto run = ardour.RunSession(
      Lv2World::BuiltBundle(), kFunctions + ArdourHarness::InspectReloadedPlugin(8), "LV2_PATH");
  const auto& results = run.results;
  const std::string& output = run.output;
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << output;

  for (const char* key : {"device", "created", "added", "set_power", "set_threshold", "saved"})
    EXPECT_EQ(results.at(key), "true") << key << "\n" << output;
  EXPECT_EQ(results.at("name"), "Brindle");
  EXPECT_EQ(results.at("inputs"), "1");
  EXPECT_EQ(results.at("outputs"), "2");
  EXPECT_EQ(results.at("label0"), "Power");
  EXPECT_EQ(results.at("label5"), "Threshold");
  // The sine's onset reached the transient output; the steady sine is mostly sustain.
  EXPECT_GT(run.Number("onset_transient"), -60.0);
  EXPECT_NEAR(run.Number("sustain"), -18.0, 1.0);
  // What stays in the transient output of a steady sine depends on its frequency,
  // which the Dummy backend varies: 8 to 70 dB below the sustain output were seen.
  EXPECT_LT(run.Number("transient"), run.Number("sustain") - 3.0);

  ASSERT_EQ(results.count("reloaded"), 1u) << output;
  const double expected[] = {50.0, 10.0, 10.0, 10.0, 100.0, -45.0, 2.0, -2.0};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(run.Number("value" + std::to_string(i)), expected[i], 1e-4) << i;
}

}  // namespace
}  // namespace lv2test
