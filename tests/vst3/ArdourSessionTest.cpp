// Ardour runs every class of the bundle in one session on the Dummy backend
// (one run keeps the host's start-up cost down): Brindle on a mono track,
// Brindle Stereo on a stereo track with all four of its outputs rendered and
// checked against the input, and the two shapers. Settings are changed, the
// session saved, closed and loaded again; what Ardour reports back after the
// reload is what each plug-in restored.
//
// How Ardour routes the auxiliary (sustain) bus: it counts it among the
// plug-in's outputs (natural outputs 4). With strict I/O (Ardour's default for
// new tracks) the outputs are trimmed to the track's two channels: the aux bus
// is deactivated and only the transient pair reaches the track. Without strict
// I/O the track grows to four outputs, the plug-in's four outputs map 1:1 onto
// them and the aux bus is active. The test takes that way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "tests/vst3/ArdourHarness.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace vst3test {
namespace {

// Ardour numbers the controls it shows: Bypass first (the Preset parameter is a
// program change and hidden), then the plug-in's own in the description's order.
// Lua references to routes and processors keep them alive: each step runs in a
// function of its own and the references are collected before a session closes.
//
// The check of the stereo splitter: a second stereo track "Ref" takes the same
// two inputs (uniform white noise, independent per channel) with its polarity
// inverted, and one bus per channel sums transient + sustain - input. Every gain
// on the way is exactly one (faders at 0 dB, panners bypassed), so the sums are
// silent exactly when each channel's two parts add up to that channel's input.
const std::string kScript = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Uniform White Noise") == 0)

local order = ARDOUR.PresentationInfo.max_order
local function add(channels, name, plugin_name)
  local track = Session:new_audio_track(channels, 2, nil, 1, name, order,
      ARDOUR.TrackMode.Normal, true):front()
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
      PBD.GroupControlDisposition.NoGroup)
  if plugin_name == nil then return track, nil end
  local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType.VST3, "")
  report(name .. ":created", not proc:isnil())
  report(name .. ":added", track:add_processor_by_index(proc, 0, nil, true) == 0)
  local insert = proc:to_plugininsert()
  report(name .. ":name", insert:plugin(0):name())
  report(name .. ":inputs", insert:natural_input_streams():n_audio())
  report(name .. ":outputs", insert:natural_output_streams():n_audio())
  report(name .. ":controls", insert:plugin(0):parameter_count())
  return track, proc
end

local function build()
  -- The first Brindle, as sessions have always held it.
  local _, mono = add(1, "Drums", "Brindle")
  local plugin = mono:to_plugininsert():plugin(0)
  report("Drums:maker", plugin:maker())
  report("Drums:label0", plugin:parameter_label(0))
  report("Drums:label6", plugin:parameter_label(6))
  report("Drums:set_power", ARDOUR.LuaAPI.set_processor_param(mono, 1, 50))
  report("Drums:set_threshold", ARDOUR.LuaAPI.set_processor_param(mono, 6, -45))

  -- Brindle Stereo on a stereo track, all four outputs reached.
  local stereo, split = add(2, "Stereo", "Brindle Stereo")
  local ref = add(2, "Ref", nil)
  local insert = split:to_plugininsert()
  stereo:set_strict_io(true)
  report("Stereo:strict_outputs", insert:output_streams():n_audio())
  stereo:set_strict_io(false)
  report("Stereo:open_outputs", insert:output_streams():n_audio())
  report("Stereo:track_outputs", stereo:n_outputs():n_audio())
  report("Stereo:label9", insert:plugin(0):parameter_label(9))
  report("Stereo:set_link", ARDOUR.LuaAPI.set_processor_param(split, 9, 25))
  for _, track in ipairs({stereo, ref}) do
    track:panner_shell():set_bypassed(true)
    track:input():disconnect_all(nil)
    for c = 0, 1 do track:input():audio(c):connect("system:capture_" .. (c + 1)) end
  end
  for c = 0, 1 do ref:phase_control():set_phase_invert(c, true) end
  local sums = {}
  for c = 0, 1 do
    local bus = Session:new_audio_route(1, 1, nil, 1, "Sum" .. c,
        ARDOUR.PresentationInfo.Flag.AudioBus, order):front()
    bus:input():disconnect_all(nil)
    for _, port in ipairs({stereo:output():audio(c), stereo:output():audio(c + 2),
                           ref:output():audio(c)}) do
      bus:input():audio(0):connect(port:name())
    end
    sums[c] = bus
  end
  -- The largest peaks once everything runs.
  ARDOUR.LuaAPI.usleep(400000)
  stereo:peak_meter():reset_max()
  ref:peak_meter():reset_max()
  for c = 0, 1 do sums[c]:peak_meter():reset_max() end
  ARDOUR.LuaAPI.usleep(600000)
  local peak = ARDOUR.MeterType.MeterMaxPeak
  for c = 0, 1 do
    report("input" .. c, ref:peak_meter():meter_level(c, peak))
    report("transient" .. c, stereo:peak_meter():meter_level(c, peak))
    report("sustain" .. c, stereo:peak_meter():meter_level(c + 2, peak))
    report("residual" .. c, sums[c]:peak_meter():meter_level(0, peak))
  end

  -- The shapers, mono and stereo.
  local _, shaper = add(1, "Shaper", "Brindle Shaper")
  report("Shaper:label11", shaper:to_plugininsert():plugin(0):parameter_label(11))
  report("Shaper:set_listen", ARDOUR.LuaAPI.set_processor_param(shaper, 11, 2))
  local _, shaper_stereo = add(2, "ShaperStereo", "Brindle Shaper Stereo")
  report("ShaperStereo:label13", shaper_stereo:to_plugininsert():plugin(0):parameter_label(13))
  report("ShaperStereo:set_output", ARDOUR.LuaAPI.set_processor_param(shaper_stereo, 13, -6))
end

local function inspect()
  for route in Session:get_routes():iter() do
    local proc = route:nth_plugin(0)
    if not proc:isnil() then
      local name = route:name()
      local insert = proc:to_plugininsert()
      report(name .. ":reloaded", insert:plugin(0):name())
      report(name .. ":reloaded_outputs", insert:output_streams():n_audio())
      for i = 0, insert:plugin(0):parameter_count() - 1 do
        report(name .. ":value" .. i, ARDOUR.LuaAPI.get_processor_param(proc, i))
      end
    end
  end
end
)lua";

TEST(ArdourSessionTest, EveryClassRunsAndKeepsItsSettingsAcrossSavingAndReloading) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto run = ardour.RunSession(Vst3TestModule::BuiltBundle(), kScript);
  const auto& results = run.results;
  const std::string& output = run.output;
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << output;
  auto result = [&results, &output](const std::string& key) {
    const auto it = results.find(key);
    EXPECT_NE(it, results.end()) << key << " not reported:\n" << output;
    return it == results.end() ? std::string() : it->second;
  };

  struct Instance {
    const char* track;
    const char* name;
    const char* inputs;
    const char* outputs;
    const char* controls;
  };
  for (const Instance& expected : {Instance{"Drums", "Brindle", "1", "2", "9"},
                                   Instance{"Stereo", "Brindle Stereo", "2", "4", "10"},
                                   Instance{"Shaper", "Brindle Shaper", "1", "1", "13"},
                                   Instance{"ShaperStereo", "Brindle Shaper Stereo", "2", "2", "14"}}) {
    const std::string track = expected.track;
    EXPECT_EQ(result(track + ":created"), "true");
    EXPECT_EQ(result(track + ":added"), "true");
    EXPECT_EQ(result(track + ":name"), expected.name);
    EXPECT_EQ(result(track + ":inputs"), expected.inputs);
    EXPECT_EQ(result(track + ":outputs"), expected.outputs);
    EXPECT_EQ(result(track + ":controls"), expected.controls);
    EXPECT_EQ(result(track + ":reloaded"), expected.name);
  }
  for (const char* key : {"device", "saved", "Drums:set_power", "Drums:set_threshold",
                          "Stereo:set_link", "Shaper:set_listen", "ShaperStereo:set_output"}) {
    EXPECT_EQ(result(key), "true") << key;
  }
  EXPECT_EQ(result("Drums:maker"), "Dunmarsh");
  EXPECT_EQ(result("Drums:label0"), "Bypass");
  EXPECT_EQ(result("Drums:label6"), "Threshold");
  EXPECT_EQ(result("Stereo:label9"), "Link");
  EXPECT_EQ(result("Shaper:label11"), "Listen");
  EXPECT_EQ(result("ShaperStereo:label13"), "Output");

  // Strict I/O keeps the transient pair only; without it all four outputs
  // reach the track, and the session keeps it so.
  EXPECT_EQ(result("Stereo:strict_outputs"), "2");
  EXPECT_EQ(result("Stereo:open_outputs"), "4");
  EXPECT_EQ(result("Stereo:track_outputs"), "4");
  EXPECT_EQ(result("Stereo:reloaded_outputs"), "4");
  for (int c = 0; c < 2; ++c) {
    const std::string channel = std::to_string(c);
    const double input = run.Number("input" + channel);
    const double transient = run.Number("transient" + channel);
    const double sustain = run.Number("sustain" + channel);
    EXPECT_GT(input, -30.0) << "channel " << c << "\n" << output;
    // Each channel's two parts add up to that channel's input (the sum of the
    // parts and the inverted input is silent, to single precision), so at least
    // one of them carries it.
    EXPECT_LT(run.Number("residual" + channel), input - 90.0) << "channel " << c;
    EXPECT_GT(std::max(transient, sustain), input - 12.0) << "channel " << c;
  }

  // Values pass through single precision in Ardour.
  const double tolerance = 1e-4;
  const double mono[] = {0.0, 50.0, 10.0, 10.0, 10.0, 100.0, -45.0, 2.0, -2.0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(run.Number("Drums:value" + std::to_string(i)), mono[i], tolerance) << i;
  }
  EXPECT_NEAR(run.Number("Stereo:value9"), 25.0, tolerance);       // Link, changed
  EXPECT_NEAR(run.Number("Stereo:value1"), 10.0, tolerance);       // Power
  EXPECT_NEAR(run.Number("Shaper:value11"), 2.0, tolerance);       // Listen: Sustain
  EXPECT_NEAR(run.Number("Shaper:value9"), 0.0, tolerance);        // Transient Gain
  EXPECT_NEAR(run.Number("ShaperStereo:value13"), -6.0, tolerance);  // Output, changed
  EXPECT_NEAR(run.Number("ShaperStereo:value9"), 100.0, tolerance);  // Link
}

}  // namespace
}  // namespace vst3test
