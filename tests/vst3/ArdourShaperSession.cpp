#include "tests/vst3/ArdourShaperSession.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "effect/BrindleParameters.h"
#include "tests/vst3/ArdourBounce.h"
#include "tests/vst3/ArdourHarness.h"

namespace vst3test {
namespace {

// The takes come from a Lua DSP script of the test's own, the only way Ardour's
// session tool has to make audio (it imports no files): four hits a second, each
// a 2 ms burst of noise over a tone that rings on for 200 ms and fades out, then
// silence until the next hit. The two channels differ (seed, tone, level), so a
// swapped pair shows. It plays from wherever it is when Ardour bounces it: the
// test finds the hits in the take.
const char* const kDrumsScript = R"lua(
ardour { ["type"] = "dsp", name = "Brindle Test Drums", category = "Utility", license = "MIT",
         author = "Dunmarsh", description = [[Drum-like hits for Brindle's tests]] }

function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

local beat = {}
local length = 1
local played = 0

function dsp_init (rate)
  length = math.floor(rate / 4)
  local fade_from, silent_from = math.floor(0.2 * rate), math.floor(0.21 * rate)
  local seed = 1
  for c = 1, 2 do
    local tone, level = c == 1 and 180 or 235, c == 1 and 0.25 or 0.2
    local samples = {}
    for i = 0, length - 1 do
      local v = 0
      if i < silent_from then
        seed = (seed * 1103515245 + 12345) % 2147483648
        local s = i / rate
        v = 0.5 * math.exp(-s / 0.002) * (seed / 1073741824 - 1) +
            level * math.exp(-s / 0.15) * math.sin(2 * math.pi * tone * s)
        if i >= fade_from then
          v = v * math.cos(0.5 * math.pi * (i - fade_from) / (silent_from - fade_from)) ^ 2
        end
      end
      samples[i + 1] = v
    end
    beat[c] = samples
  end
end

function dsp_run (ins, outs, n_samples)
  for c = 1, #outs do
    local out = outs[c]:array()
    local samples = beat[(c - 1) % 2 + 1]
    for i = 1, n_samples do out[i] = samples[(played + i - 1) % length + 1] end
  end
  played = (played + n_samples) % length
end
)lua";

constexpr int kRate = 48000;       // the harness's sessions'
constexpr int kTakeFrames = kRate;  // four hits: wherever the take starts, three whole
// A hit starts after at least this much silence (the script leaves 40 ms).
constexpr int kSilenceBeforeHit = kRate / 50;
// Where the transient part dominates: from 2 ms in (the detector needs about a
// millisecond to tell a hit, which until then stays in the sustained part) to
// 20 ms; the sustained tail: 80 to 200 ms, the tone alone.
constexpr int kAttackFrom = 2 * kRate / 1000, kAttackTo = 20 * kRate / 1000;
constexpr int kTailFrom = 80 * kRate / 1000, kTailTo = 200 * kRate / 1000;
constexpr double kLouderDecibels = 6.0;

// The values the session saves, one for every parameter beyond the splitter's
// eight: none of them a default, all exact in single precision.
struct Setting {
  std::uint32_t id;
  double value;
};
constexpr Setting kSaved[] = {{kLinkId, 37.5},
                              {kTransientGainId, 4.5},
                              {kSustainGainId, -7.5},
                              {kListenId, static_cast<double>(Listen::kTransient)},
                              {kOutputId, -3.5}};

const Setting* SavedValueOf(std::uint32_t id) {
  for (const Setting& setting : kSaved) {
    if (setting.id == id) return &setting;
  }
  return nullptr;
}

// A track name is a key of the session's reports: no spaces.
std::string TrackOf(const plug::PluginDescription& description) {
  std::string name;
  for (const char* c = description.effect_name; *c != '\0'; ++c) {
    if (*c != ' ') name += *c;
  }
  return name;
}

std::string LuaString(const std::string& text) { return "[[" + text + "]]"; }

const plug::ParameterDescription& ParameterWithId(const plug::PluginDescription& description,
                                                  std::uint32_t id) {
  return description.parameters[plug::ParameterIndexOfId(description, id)];
}

// Lua references to routes and processors keep them alive: build() keeps its own
// in locals, which the harness collects before the session closes.
std::string SessionScript(const std::string& plugin_type, const std::vector<ArdourShaper>& shapers) {
  std::ostringstream lua;
  lua.precision(17);
  lua << "local TYPE = ARDOUR.PluginType." << plugin_type << "\n"
      << "local FRAMES = " << kTakeFrames << "\n"
      << "local LOUDER = " << kLouderDecibels << "\n"
      << "local shapers = {\n";
  // Each shaper's track, the plug-in, its neutral preset (the first), the gain
  // that makes attacks louder and the values the session saves.
  for (const ArdourShaper& shaper : shapers) {
    const plug::PluginDescription& description = *shaper.description;
    lua << "  {track = " << LuaString(TrackOf(description)) << ", id = " << LuaString(shaper.plugin_id)
        << ", channels = " << plug::ChannelCount(description.inputs)
        << ", neutral = " << LuaString(description.presets[0].name)
        << ", gain = " << LuaString(ParameterWithId(description, kTransientGainId).name) << ", set = {";
    for (int i = kBrindleParameterCount; i < description.parameters.size(); ++i) {
      const Setting* saved = SavedValueOf(description.parameters[i].id);
      if (saved != nullptr)
        lua << "{" << LuaString(description.parameters[i].name) << ", " << saved->value << "}, ";
    }
    lua << "}},\n";
  }
  lua << "}\n";
  lua << R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Silence") == 0)

local function new_track(channels, name)
  local track = Session:new_audio_track(channels, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
      ARDOUR.TrackMode.Normal, true, false):front()
  -- As Ardour's add-track dialog makes tracks (the session tool's are open).
  track:set_strict_io(true)
  return track
end

-- The number LuaAPI's parameter calls take for the parameter Ardour labels `name`.
local function parameter(proc, name)
  local plugin = proc:to_plugininsert():plugin(0)
  local n = 0
  while true do
    local id, args = plugin:nth_parameter(n, false)
    if not args[2] then return -1 end
    if plugin:parameter_label(id) == name then return n end
    n = n + 1
  end
end

-- Every parameter `proc` takes: its label and value, by number.
local function report_parameters(key, proc)
  local plugin = proc:to_plugininsert():plugin(0)
  local n = 0
  while true do
    local id, args = plugin:nth_parameter(n, false)
    if not args[2] then return end
    if plugin:parameter_is_input(id) then
      report(key .. "_label" .. n, plugin:parameter_label(id))
      report(key .. "_value" .. n, ARDOUR.LuaAPI.get_processor_param(proc, n))
    end
    n = n + 1
  end
end

-- A change reaches the plug-in in its next process cycle, and its gains ramp for
-- 20 ms, less than one of the Dummy backend's cycles (1024 frames): four cycles
-- later it plays the new settings.
local function settle(key)
  report(key, ARDOUR.LuaAPI.wait_for_process_callback(4, 5000))
end

)lua" << kLuaBounce << R"lua(
-- A take of `channels` channels: the drums bounced on a track of their own.
local function take(channels, name)
  local source = new_track(channels, name)
  local drums = ARDOUR.LuaAPI.new_luaproc(Session, "Brindle Test Drums")
  report(name .. "_drums", not drums:isnil() and source:add_processor_by_index(drums, 0, nil, true) == 0)
  local region = source:bounce_range(0, FRAMES, ARDOUR.InterThreadInfo(), drums, true, name)
  source:remove_processor(drums, nil, true)
  return region
end

local function build()
  local takes = {take(1, "MonoTake"), take(2, "StereoTake")}
  local tracks, procs = {}, {}
  for i, s in ipairs(shapers) do
    local track = new_track(s.channels, s.track)
    local region = ARDOUR.RegionFactory.clone_region(takes[s.channels], false, false)
    track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
    report(s.track .. "_regions", track:playlist():n_regions())
    local proc = ARDOUR.LuaAPI.new_plugin(Session, s.id, TYPE, "")
    report(s.track .. "_added", not proc:isnil() and track:add_processor_by_index(proc, 0, nil, true) == 0)
    local insert = proc:to_plugininsert()
    report(s.track .. "_routing", (insert:strict_io_configured() and "strict " or "open ") ..
        insert:input_streams():n_audio() .. "/" .. insert:output_streams():n_audio() ..
        " x" .. insert:get_count())
    tracks[i], procs[i] = track, proc
  end

  -- Louder attacks, then back to neutral through the first preset.
  for i, s in ipairs(shapers) do
    local gain = parameter(procs[i], s.gain)
    report(s.track .. "_louder_set", ARDOUR.LuaAPI.set_processor_param(procs[i], gain, LOUDER))
  end
  settle("louder_settled")
  for i, s in ipairs(shapers) do
    render(tracks[i], procs[i], false, s.track .. "_input")
    render(tracks[i], procs[i], true, s.track .. "_louder")
  end
  for i, s in ipairs(shapers) do
    local plugin = procs[i]:to_plugininsert():plugin(0)
    local preset = plugin:preset_by_label(s.neutral)
    report(s.track .. "_neutral_loaded", preset ~= nil and plugin:load_preset(preset))
  end
  settle("neutral_settled")
  for i, s in ipairs(shapers) do
    report_parameters(s.track .. "_neutral", procs[i])
    render(tracks[i], procs[i], true, s.track .. "_neutral")
  end

  -- What the session saves.
  for i, s in ipairs(shapers) do
    for k, setting in ipairs(s.set) do
      local n = parameter(procs[i], setting[1])
      report(s.track .. "_set" .. k, ARDOUR.LuaAPI.set_processor_param(procs[i], n, setting[2]))
    end
  end
  settle("saved_settled")
end

local function inspect()
  for route in Session:get_routes():iter() do
    for _, s in ipairs(shapers) do
      if route:name() == s.track then
        local proc = route:nth_plugin(0)
        report(s.track .. "_reloaded", not proc:isnil() and proc:to_plugininsert():plugin(0):name())
        if not proc:isnil() then report_parameters(s.track .. "_reloaded", proc) end
      end
    end
  end
end
)lua";
  return lua.str();
}

std::string Result(const ArdourHarness::SessionRun& run, const std::string& key) {
  const auto it = run.results.find(key);
  return it == run.results.end() ? "(not reported)" : it->second;
}

// The parameters a run reported under `key`: label -> value.
std::map<std::string, double> Parameters(const ArdourHarness::SessionRun& run, const std::string& key) {
  std::map<std::string, double> values;
  const std::string label = key + "_label";
  for (const auto& [reported, text] : run.results) {
    if (reported.compare(0, label.size(), label) == 0)
      values[text] = run.Number(key + "_value" + reported.substr(label.size()));
  }
  return values;
}

// Where the hits start (after a stretch of silence) with their tails whole in the take.
std::vector<int> Hits(const std::vector<float>& take) {
  std::vector<int> hits;
  int silent = 0;
  for (int i = 0; i + kTailTo <= static_cast<int>(take.size()); ++i) {
    if (take[i] != 0.0f && silent >= kSilenceBeforeHit) hits.push_back(i);
    silent = take[i] == 0.0f ? silent + 1 : 0;
  }
  return hits;
}

double Peak(const std::vector<float>& x, int from, int to) {
  double peak = 0.0;
  for (int i = from; i < to; ++i) peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
  return peak;
}

double Rms(const std::vector<float>& x, int from, int to) {
  double sum = 0.0;
  for (int i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / (to - from));
}

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

// How many samples of `a` differ from `b` in their bits, and by how much at most.
std::string Differences(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " samples, not " + std::to_string(b.size());
  int differing = 0;
  double most = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(float)) == 0) continue;
    ++differing;
    most = std::max(most, std::fabs(static_cast<double>(a[i]) - b[i]));
  }
  return differing == 0 ? "none" : std::to_string(differing) + " samples, by up to " + std::to_string(most);
}

void ExpectRenders(const ArdourHarness::SessionRun& run, const std::string& track, int channels) {
  const auto input = ReadBounce(Result(run, track + "_input"));
  const auto louder = ReadBounce(Result(run, track + "_louder"));
  const auto neutral = ReadBounce(Result(run, track + "_neutral"));
  ASSERT_EQ(input.size(), static_cast<size_t>(channels)) << Result(run, track + "_input");
  ASSERT_EQ(louder.size(), input.size()) << Result(run, track + "_louder");
  ASSERT_EQ(neutral.size(), input.size()) << Result(run, track + "_neutral");
  for (int c = 0; c < channels; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    ASSERT_EQ(input[c].size(), static_cast<size_t>(kTakeFrames));
    EXPECT_GT(Peak(input[c], 0, kTakeFrames), 0.3);
    // At the neutral preset the plug-in hands its input on: Ardour's path from
    // the take through the plug-in is float all the way, so bit for bit.
    EXPECT_EQ(Differences(neutral[c], input[c]), "none");
    const std::vector<int> hits = Hits(input[c]);
    EXPECT_GE(hits.size(), 3u);
    double attack_least = 1e9, attack_most = -1e9, tail_most = 0.0;
    for (const int hit : hits) {
      SCOPED_TRACE("hit at " + std::to_string(hit));
      const double attack = Decibels(Peak(louder[c], hit + kAttackFrom, hit + kAttackTo) /
                                     Peak(input[c], hit + kAttackFrom, hit + kAttackTo));
      const double tail = Decibels(Rms(louder[c], hit + kTailFrom, hit + kTailTo) /
                                   Rms(input[c], hit + kTailFrom, hit + kTailTo));
      // Input plus the transient part raised by 6 dB: nearly twice the input
      // where that part is nearly all of it.
      EXPECT_GT(attack, kLouderDecibels - 1.5);
      EXPECT_LT(attack, kLouderDecibels + 0.5);
      EXPECT_NEAR(tail, 0.0, 0.05);
      attack_least = std::min(attack_least, attack);
      attack_most = std::max(attack_most, attack);
      tail_most = std::max(tail_most, std::fabs(tail));
    }
    std::printf("%s channel %d, %zu hits at +%.0f dB: attack peaks %+.2f to %+.2f dB, tails within %.4f dB\n",
                track.c_str(), c, hits.size(), kLouderDecibels, attack_least, attack_most, tail_most);
  }
  if (channels == 2) {
    double difference = 0.0;
    for (int i = 0; i < kTakeFrames; ++i)
      difference = std::max(difference, std::fabs(static_cast<double>(input[0][i]) - input[1][i]));
    EXPECT_GT(difference, 0.05) << "the take's two channels are the same";
  }
}

}  // namespace

void ExpectShapersInArdour(const std::string& bundle, const std::string& path_variable,
                           const std::string& plugin_type, const std::vector<ArdourShaper>& shapers) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  ardour.InstallLuaScript("brindle_test_drums.lua", kDrumsScript);
  const ArdourHarness::SessionRun run =
      ardour.RunSession(bundle, SessionScript(plugin_type, shapers), path_variable);
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << run.output;

  for (const char* key : {"device", "MonoTake_drums", "StereoTake_drums", "louder_settled",
                          "neutral_settled", "saved_settled", "saved"})
    EXPECT_EQ(Result(run, key), "true") << key << "\n" << run.output;
  for (const ArdourShaper& shaper : shapers) {
    const plug::PluginDescription& description = *shaper.description;
    const std::string track = TrackOf(description);
    SCOPED_TRACE(track);
    const int channels = plug::ChannelCount(description.inputs);
    EXPECT_EQ(Result(run, track + "_regions"), "1");
    for (const char* step : {"_added", "_louder_set", "_neutral_loaded"})
      EXPECT_EQ(Result(run, track + step), "true") << step;
    // Strict I/O keeps one instance on the track's channels.
    const std::string streams = std::to_string(channels) + "/" + std::to_string(channels);
    EXPECT_EQ(Result(run, track + "_routing"), "strict " + streams + " x1");
    ExpectRenders(run, track, channels);

    // After the preset every parameter is at its default; after reloading at
    // what the session saved. Values pass through single precision in Ardour.
    const auto neutral = Parameters(run, track + "_neutral");
    const auto reloaded = Parameters(run, track + "_reloaded");
    EXPECT_EQ(Result(run, track + "_reloaded"), description.effect_name);
    int set = 0;
    for (int i = 0; i < description.parameters.size(); ++i) {
      const plug::ParameterDescription& parameter = description.parameters[i];
      SCOPED_TRACE(parameter.name);
      const Setting* saved = i >= kBrindleParameterCount ? SavedValueOf(parameter.id) : nullptr;
      if (i >= kBrindleParameterCount) {
        ASSERT_NE(saved, nullptr) << "no value for the session to save";
        EXPECT_NE(saved->value, parameter.default_value);
        EXPECT_EQ(Result(run, track + "_set" + std::to_string(++set)), "true");
      }
      ASSERT_EQ(neutral.count(parameter.name), 1u) << run.output;
      ASSERT_EQ(reloaded.count(parameter.name), 1u) << run.output;
      EXPECT_NEAR(neutral.at(parameter.name), parameter.default_value, 1e-4);
      EXPECT_NEAR(reloaded.at(parameter.name), saved != nullptr ? saved->value : parameter.default_value, 1e-4);
    }
  }
}

}  // namespace vst3test
