// Ardour runs the bundle: a session on the Dummy backend, its input a sine, one
// mono track with Brindle added by URI, both outputs metered (the steady sine
// goes to the sustain output; only its onset to the transient one), two
// settings changed, the session saved, closed and loaded again, and the values
// read back from the reloaded plug-in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/vst3/ArdourHarness.h"

namespace lv2test {
namespace {

using vst3test::ArdourHarness;

// Ardour numbers an LV2 plug-in's parameters by control port: 0 to 7 are ours.
// Lua references to routes and processors keep them alive: each step runs in a
// function of its own and the references are collected before a session closes.
const char* const kScript = R"lua(
local function report(key, value)
  print("RESULT " .. key .. " " .. tostring(value))
  io.stdout:flush()
end
local session_dir = SESSION_DIR

local function build()
  -- The Dummy backend's "Sine Wave" input: a steady -18 dBFS sine.
  AudioEngine:stop(false)
  report("device", AudioEngine:set_device_name("Sine Wave") == 0)
  AudioEngine:start(false)
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Drums",
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local track = tracks:front()
  track:input():nth(0):connect("system:capture_1")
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
  ARDOUR.LuaAPI.usleep(200000)
  report("onset_transient", track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak))
  ARDOUR.LuaAPI.usleep(1500000)
  report("transient", track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak))
  report("sustain", track:peak_meter():meter_level(1, ARDOUR.MeterType.MeterPeak))
  report("set_power", ARDOUR.LuaAPI.set_processor_param(proc, 0, 50))
  report("set_threshold", ARDOUR.LuaAPI.set_processor_param(proc, 5, -45))
end

local function inspect()
  for route in Session:get_routes():iter() do
    local reloaded = route:nth_plugin(0)
    if not reloaded:isnil() then
      report("reloaded", reloaded:display_name())
      for i = 0, 7 do report("value" .. i, ARDOUR.LuaAPI.get_processor_param(reloaded, i)) end
    end
  end
end

create_session(session_dir, "brindle", 48000)
build()
collectgarbage()
ARDOUR.LuaAPI.usleep(300000)  -- a few process cycles deliver the changes
report("saved", Session:save_state("", false, false, false, false, false) == 0)
close_session()
load_session(session_dir, "brindle")
ARDOUR.LuaAPI.usleep(300000)
inspect()
collectgarbage()
close_session()
report("done", true)
)lua";

double Number(const std::map<std::string, std::string>& results, const std::string& key) {
  auto it = results.find(key);
  return it == results.end() ? -12345.0 : std::atof(it->second.c_str());
}

TEST(Lv2ArdourSession, RendersBothOutputsAndKeepsSettingsAcrossSavingAndReloading) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto plugins = ardour.PluginFolderWith(Lv2World::BuiltBundle());
  std::string script = kScript;
  const std::string session_dir = (ardour.Home() / "session").string();
  script.replace(script.find("SESSION_DIR"), 11, "\"" + session_dir + "\"");
  int status = 0;
  const std::string output = ardour.RunLua(script, plugins, &status, "LV2_PATH");
  const auto results = ArdourHarness::Results(output);
  ASSERT_EQ(results.count("done"), 1u) << "status " << status << ", output:\n" << output;

  for (const char* key : {"device", "created", "added", "set_power", "set_threshold", "saved"})
    EXPECT_EQ(results.at(key), "true") << key << "\n" << output;
  EXPECT_EQ(results.at("name"), "Brindle");
  EXPECT_EQ(results.at("inputs"), "1");
  EXPECT_EQ(results.at("outputs"), "2");
  EXPECT_EQ(results.at("label0"), "Power");
  EXPECT_EQ(results.at("label5"), "Threshold");
  // The sine's onset reached the transient output; the steady sine is all sustain.
  EXPECT_GT(Number(results, "onset_transient"), -60.0);
  EXPECT_NEAR(Number(results, "sustain"), -18.0, 0.5);
  EXPECT_LT(Number(results, "transient"), Number(results, "sustain") - 10.0);

  ASSERT_EQ(results.count("reloaded"), 1u) << output;
  const double expected[] = {50.0, 10.0, 10.0, 10.0, 100.0, -45.0, 2.0, -2.0};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(Number(results, "value" + std::to_string(i)), expected[i], 1e-4) << i;
}

}  // namespace
}  // namespace lv2test
