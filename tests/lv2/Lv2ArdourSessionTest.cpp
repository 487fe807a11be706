// Ardour runs the bundle, in one session on the Dummy backend (one Ardour run
// for every check, to keep CI short):
//  - a mono track with Brindle added by URI, its sine input split into both
//    outputs (metered: the sine goes mostly to the sustain output, its onset to
//    the transient one), two settings changed; its own meters seen as control
//    outputs;
//  - every plug-in of the bundle on a mono and a stereo track with Strict I/O,
//    routed as Ardour routes them (what the README tells users); a choice
//    offered as a menu of its labels;
//  - a stereo track with Brindle Stereo (its pins named by the port groups), its
//    pins set as a user sets them in the pin dialog to reach all four outputs,
//    rendered by Ardour's bounce with the input alongside: per channel
//    transient + sustain = input; Link changed;
// then the session saved, closed and loaded again, and the values and pins read
// back from the reloaded plug-ins.

#include <gtest/gtest.h>

#include <string>

#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/vst3/ArdourHarness.h"
#include "tests/vst3/ArdourPresetSession.h"

namespace lv2test {
namespace {

using vst3test::ArdourHarness;

// Ardour numbers an LV2 plug-in's parameters by control port: 0 to 7 are the
// splitter's eight, 8 the stereo plug-ins' Link. The Dummy backend's "Sine Wave"
// input, a steady -18 dBFS sine, is chosen before the session starts the engine
// (restarting a running engine is not safe there).
const std::string kFunctions = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Sine Wave") == 0)
local A = ARDOUR.DataType("audio")
local uris = {brindle = "urn:dunmarsh:brindle", stereo = "urn:dunmarsh:brindle-stereo",
              shaper = "urn:dunmarsh:brindle-shaper", shaper_stereo = "urn:dunmarsh:brindle-shaper-stereo"}

local function new_track(channels, name, strict)
  local track = Session:new_audio_track(channels, 2, nil, 1, name,
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
  track:set_strict_io(strict)
  return track
end

local function add(track, proc, index, key)
  report(key .. "_created", not proc:isnil())
  report(key .. "_added", track:add_processor_by_index(proc, index, nil, true) == 0)
  return proc:to_plugininsert()
end

-- Which of the plug-in's pins reach which of the insert's channels: "0,1,-,-".
local function pins(map, count)
  local text = ""
  for i = 0, count - 1 do
    local to = map:get(A, i, false)
    text = text .. (i > 0 and "," or "") .. (to < 64 and tostring(to) or "-")
  end
  return text
end

-- Streams in and out of the insert, instances, the track's outputs, the
-- plug-in's inputs and outputs mapped: "2/2 x1 -> 2 in 0,1 out 0,1,-,-".
local function routing(track, insert)
  return insert:input_streams():n_audio() .. "/" .. insert:output_streams():n_audio() ..
      " x" .. insert:get_count() .. " -> " .. track:n_outputs():n_audio() ..
      " in " .. pins(insert:input_map(0), insert:natural_input_streams():n_audio()) ..
      " out " .. pins(insert:output_map(0), insert:natural_output_streams():n_audio())
end

-- Renders the stereo track through the plug-in insert (Ardour's bounce, the
-- way its "bounce with processing" does) and compares each channel's parts
-- with the input that the insert passes alongside.
local function render(track, insert, key)
  local frames = 48000
  local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), insert, true, key)
  report(key .. "_rendered", not region:isnil())
  if region:isnil() then return end
  local readable = region:to_audioregion():to_readable()
  report(key .. "_channels", readable:n_channels())
  local memory = ARDOUR.DSP.DspShm(frames * 6)
  for c = 0, 5 do readable:read(memory:to_float(c * frames), 0, frames, c) end
  local s = memory:to_float(0):array()
  local worst, peaks = {0, 0}, {0, 0, 0, 0}
  for i = 1, frames do
    for c = 0, 1 do
      local t, u, x = s[c * frames + i], s[(c + 2) * frames + i], s[(c + 4) * frames + i]
      worst[c + 1] = math.max(worst[c + 1], math.abs(t + u - x))
      peaks[1] = math.max(peaks[1], math.abs(t))
      peaks[2] = math.max(peaks[2], math.abs(u))
      peaks[3] = math.max(peaks[3], math.abs(x))
    end
    -- the two channels' inputs differ, so a swapped pair shows
    peaks[4] = math.max(peaks[4], math.abs(s[4 * frames + i] - s[5 * frames + i]))
  end
  report(key .. "_error_left", worst[1])
  report(key .. "_error_right", worst[2])
  report(key .. "_transient_peak", peaks[1])
  report(key .. "_sustain_peak", peaks[2])
  report(key .. "_input_peak", peaks[3])
  report(key .. "_input_difference", peaks[4])
end

local function build()
  -- The first plug-in, metered live.
  local drums = new_track(1, "Drums", false)
  drums:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
      PBD.GroupControlDisposition.NoGroup)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, uris.brindle, ARDOUR.PluginType.LV2, "")
  local insert = add(drums, proc, 0, "brindle")
  local plugin = insert:plugin(0)
  report("name", plugin:name())
  report("inputs", insert:natural_input_streams():n_audio())
  report("outputs", insert:natural_output_streams():n_audio())
  report("label0", plugin:parameter_label(0))
  report("label5", plugin:parameter_label(5))

  -- Every plug-in on a mono and a stereo track, as Strict I/O routes it.
  for key, uri in pairs(uris) do
    for channels = 1, 2 do
      local track = new_track(channels, key .. "_" .. channels, true)
      local routed = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
      local routed_insert = add(track, routed, 0, key .. "_" .. channels)
      report("routing_" .. key .. "_" .. channels, routing(track, routed_insert))
    end
  end
  -- A choice is a menu of its labels (the shaper's Listen, control port 10).
  local shaper = ARDOUR.LuaAPI.new_plugin(Session, uris.shaper, ARDOUR.PluginType.LV2, ""):to_plugininsert():plugin(0)
  local _, listen = shaper:get_parameter_descriptor(10, ARDOUR.ParameterDescriptor())
  local labels = {}
  for label, value in pairs(ARDOUR.LuaAPI.desc_scale_points(listen[2])) do labels[math.floor(value) + 1] = label end
  report("listen", shaper:parameter_label(10) .. " " .. tostring(listen[2].enumeration) .. " " ..
         table.concat(labels, ","))

  -- Brindle Stereo after a noise source on a stereo track. Strict I/O gives it
  -- the track's two channels; the pin dialog's outputs added (four of the
  -- plug-in's, two more passing the input through) reach the sustained pair.
  local stereo = new_track(2, "Stereo", true)
  local noise = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise")
  report("noise_created", not noise:isnil())
  stereo:add_processor_by_index(noise, 0, nil, true)
  local split = ARDOUR.LuaAPI.new_plugin(Session, uris.stereo, ARDOUR.PluginType.LV2, "")
  local split_insert = add(stereo, split, 1, "split")
  report("split_routing_default", routing(stereo, split_insert))
  -- The pin dialog names the pins by their port groups.
  local groups = ""
  for i = 0, 3 do
    groups = groups .. (i > 0 and "," or "") .. split_insert:plugin(0):describe_io_port(A, false, i).group_name
  end
  report("split_output_groups", groups)
  report("split_customized", stereo:customize_plugin_insert(split, 1, ARDOUR.ChanCount(A, 6),
                                                           ARDOUR.ChanCount(A, 2)))
  local outputs = ARDOUR.ChanMapping()
  for k = 0, 3 do outputs:set(A, k, k) end
  split_insert:set_output_map(0, outputs)
  local thru = ARDOUR.ChanMapping()  -- insert output <- insert input
  thru:set(A, 4, 0)
  thru:set(A, 5, 1)
  split_insert:set_thru_map(thru)
  report("split_routing", routing(stereo, split_insert))
  render(stereo, split, "split")

  -- The sine reaches both outputs of the first plug-in: the largest peaks since
  -- the meter started, then since a reset once the sine is steady.
  local meter = drums:peak_meter()
  ARDOUR.LuaAPI.usleep(300000)
  report("onset_transient", meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak))
  ARDOUR.LuaAPI.usleep(500000)
  meter:reset_max()
  ARDOUR.LuaAPI.usleep(500000)
  report("transient", meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak))
  report("sustain", meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
  -- The meters: the control outputs Ardour's generic view builds its meters from
  -- (Ardour 7's Lua reads no output's value).
  local meters = {}
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_output(i) then
      local _, d = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
      meters[#meters + 1] = i .. " " .. plugin:parameter_label(i) .. " " .. d[2].lower .. " " .. d[2].upper
    end
  end
  report("meters", table.concat(meters, ","))
  report("set_power", ARDOUR.LuaAPI.set_processor_param(proc, 0, 50))
  report("set_threshold", ARDOUR.LuaAPI.set_processor_param(proc, 5, -45))
  report("set_link", ARDOUR.LuaAPI.set_processor_param(split, 8, 37.5))
end

local function inspect()
  for route in Session:get_routes():iter() do
    if route:name() == "Drums" then
      local reloaded = route:nth_plugin(0)
      report("reloaded", reloaded:display_name())
      for i = 0, 7 do report("value" .. i, ARDOUR.LuaAPI.get_processor_param(reloaded, i)) end
    elseif route:name() == "Stereo" then
      local reloaded = route:nth_plugin(1)
      report("split_reloaded", reloaded:display_name())
      report("split_link", ARDOUR.LuaAPI.get_processor_param(reloaded, 8))
      report("split_reloaded_routing", routing(route:to_track(), reloaded:to_plugininsert()))
      render(route:to_track(), reloaded, "reloaded")
    end
  end
end
)lua";

TEST(Lv2ArdourSession, RoutesRendersAndReloadsEveryPlugin) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto run = ardour.RunSession(Lv2World::BuiltBundle(), kFunctions, "LV2_PATH");
  const auto& results = run.results;
  const std::string& output = run.output;
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << output;

  for (const char* key : {"device", "brindle_created", "brindle_added", "noise_created",
                          "split_created", "split_added", "split_customized", "split_rendered",
                          "set_power", "set_threshold", "set_link", "saved", "reloaded_rendered"})
    EXPECT_EQ(results.count(key) ? results.at(key) : "(none)", "true") << key << "\n" << output;

  // The first plug-in: both outputs live, its settings back after reloading.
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

  // Strict I/O keeps a track's channel count: it feeds a stereo plug-in's left
  // input from a mono track (the right one hears silence), runs one shaper per
  // channel on a stereo track, and drops the outputs beyond the track's channels.
  const struct {
    const char* key;
    const char* routing;
  } routings[] = {
      {"routing_brindle_1", "1/1 x1 -> 2 in 0 out 0,-"},
      {"routing_brindle_2", "2/2 x1 -> 2 in 0 out 0,1"},
      {"routing_stereo_1", "1/1 x1 -> 2 in 0,- out 0,-,-,-"},
      {"routing_stereo_2", "2/2 x1 -> 2 in 0,1 out 0,1,-,-"},
      {"routing_shaper_1", "1/1 x1 -> 2 in 0 out 0"},
      {"routing_shaper_2", "2/2 x2 -> 2 in 0 out 0"},
      {"routing_shaper_stereo_1", "1/1 x1 -> 2 in 0,- out 0,-"},
      {"routing_shaper_stereo_2", "2/2 x1 -> 2 in 0,1 out 0,1"},
      // The pins as the test sets them: all four outputs, the input beside them.
      {"split_routing_default", "2/2 x1 -> 2 in 0,1 out 0,1,-,-"},
      {"split_routing", "2/6 x1 -> 6 in 0,1 out 0,1,2,3"},
      {"split_reloaded_routing", "2/6 x1 -> 6 in 0,1 out 0,1,2,3"},
  };
  for (const auto& r : routings)
    EXPECT_EQ(results.count(r.key) ? results.at(r.key) : "(none)", r.routing) << r.key;

  // Its meters: control outputs after every other port, labelled and ranged.
  EXPECT_EQ(results.count("meters") ? results.at("meters") : "(none)",
            "11 Input Level -60.0 6.0,12 Transient Level -60.0 6.0,13 Sustain Level -60.0 6.0");
  EXPECT_EQ(results.count("listen") ? results.at("listen") : "(none)", "Listen true Mix,Transient,Sustain");

  // Ardour's render of all four outputs, before saving and after reloading:
  // per channel the two parts add up to the input (to float rounding).
  for (const std::string key : {"split", "reloaded"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(results.count(key + "_channels") ? results.at(key + "_channels") : "(none)", "6");
    EXPECT_LT(run.Number(key + "_error_left"), 1e-6) << output;
    EXPECT_LT(run.Number(key + "_error_right"), 1e-6);
    EXPECT_GT(run.Number(key + "_input_peak"), 0.05);
    EXPECT_GT(run.Number(key + "_input_difference"), 0.01);
    EXPECT_GT(run.Number(key + "_transient_peak"), 0.0);
    EXPECT_GE(run.Number(key + "_sustain_peak"), 0.0);
  }
  EXPECT_EQ(results.count("split_output_groups") ? results.at("split_output_groups") : "(none)",
            "Transient,Transient,Sustain,Sustain");
  EXPECT_EQ(results.count("split_reloaded") ? results.at("split_reloaded") : "(none)", "Brindle Stereo");
  EXPECT_NEAR(run.Number("split_link"), 37.5, 1e-4);
}

// A factory preset from the bundle's presets file, chosen from Ardour's list, saved,
// reloaded and chosen again: Ardour's controls are the shaper's twelve ports
// (Threshold 5), which Ardour sets itself.
TEST(Lv2ArdourSession, ArdourRecordsTheValuesOfAChosenPreset) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  vst3test::ExpectPresetKeptInArdour(
      ardour, Lv2World::BuiltBundle(), "LV2_PATH",
      {"LV2", "urn:dunmarsh:brindle-shaper", "Brindle Shaper", 0, 11, 5, -42.0, "More Attack"});
}

}  // namespace
}  // namespace lv2test
