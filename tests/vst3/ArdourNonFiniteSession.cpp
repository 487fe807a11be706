#include "tests/vst3/ArdourNonFiniteSession.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vst3/ArdourBounce.h"
#include "tests/vst3/ArdourHarness.h"

namespace vst3test {
namespace {

// Hits over a tone, four a second; in the first channel the sample two seconds
// into every four is 0/0. It plays from wherever it is when Ardour bounces it:
// the test finds the bad samples in the take.
const char* const kTakeScript = R"lua(
ardour { ["type"] = "dsp", name = "Brindle Test Bad Sample", category = "Utility", license = "MIT",
         author = "Dunmarsh", description = [[Hits over a tone with a sample that is not a number]] }

function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

local rate, played, seed = 48000, 0, 1

function dsp_init (r) rate = r end

function dsp_run (ins, outs, n_samples)
  local period, beat = 4 * rate, math.floor(rate / 4)
  local arrays = {}
  for c = 1, #outs do arrays[c] = outs[c]:array() end
  for i = 1, n_samples do
    local k = (played + i - 1) % period
    local s = (k % beat) / rate
    seed = (seed * 1103515245 + 12345) % 2147483648
    local v = 0.25 * math.sin(2 * math.pi * 180 * k / rate) +
              0.5 * math.exp(-s / 0.002) * (seed / 1073741824 - 1)
    for c = 1, #outs do
      if c == 1 and k == 2 * rate then arrays[c][i] = 0 / 0 else arrays[c][i] = v / c end
    end
  end
  played = (played + n_samples) % period
end
)lua";

constexpr int kRate = 48000;  // the harness's sessions'
constexpr int kTakeFrames = 8 * kRate;
constexpr int kFadedIn = kRate / 2;

std::string LuaString(const std::string& text) { return "[[" + text + "]]"; }

// A track name is a key of the session's reports: no spaces.
std::string TrackOf(const plug::PluginDescription& description) {
  std::string name;
  for (const char* c = description.effect_name; *c != '\0'; ++c) {
    if (*c != ' ') name += *c;
  }
  return name;
}

// Lua references to routes and processors keep them alive: build() keeps its own
// in locals, which the harness collects before the session closes.
std::string SessionScript(const std::string& plugin_type, const std::vector<ArdourSplitter>& splitters) {
  std::ostringstream lua;
  lua << "local TYPE = ARDOUR.PluginType." << plugin_type << "\n"
      << "local splitters = {\n";
  for (const ArdourSplitter& splitter : splitters) {
    lua << "  {track = " << LuaString(TrackOf(*splitter.description)) << ", id = " << LuaString(splitter.plugin_id)
        << ", channels = " << plug::ChannelCount(splitter.description->inputs) << "},\n";
  }
  lua << "}\n";
  lua << R"lua(AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Silence") == 0)
local FRAMES = 8 * 48000

local function new_track(inputs, outputs, name)
  return Session:new_audio_track(inputs, outputs, nil, 1, name, ARDOUR.PresentationInfo.max_order,
      ARDOUR.TrackMode.Normal, true, false):front()
end

)lua" << kLuaBounce << R"lua(
local function build()
  local takes = {}
  for channels = 1, 2 do
    local source = new_track(channels, channels, "Take" .. channels)
    local generator = ARDOUR.LuaAPI.new_luaproc(Session, "Brindle Test Bad Sample")
    report("Take" .. channels .. "_generator",
        not generator:isnil() and source:add_processor_by_index(generator, 0, nil, true) == 0)
    takes[channels] = source:bounce_range(0, FRAMES, ARDOUR.InterThreadInfo(), generator, true, "Take" .. channels)
    source:remove_processor(generator, nil, true)
  end
  -- Open I/O: every output of the plug-in reaches the track, the sustained parts too.
  for _, s in ipairs(splitters) do
    local track = new_track(s.channels, 2 * s.channels, s.track)
    track:set_strict_io(false)
    local region = ARDOUR.RegionFactory.clone_region(takes[s.channels], false, false)
    track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
    local proc = ARDOUR.LuaAPI.new_plugin(Session, s.id, TYPE, "")
    report(s.track .. "_added", not proc:isnil() and track:add_processor_by_index(proc, 0, nil, true) == 0)
    render(track, proc, false, s.track .. "_input")
    render(track, proc, true, s.track .. "_parts")
  end
end

local function inspect() end
)lua";
  return lua.str();
}

std::string Result(const ArdourHarness::SessionRun& run, const std::string& key) {
  const auto it = run.results.find(key);
  return it == run.results.end() ? "(not reported)" : it->second;
}

double Rms(const std::vector<float>& x, int from, int to) {
  double sum = 0.0;
  for (int i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / (to - from));
}

void ExpectSplitGoesOn(const ArdourHarness::SessionRun& run, const std::string& track, size_t channels) {
  SCOPED_TRACE(track);
  const auto input = ReadBounce(Result(run, track + "_input"));
  const auto parts = ReadBounce(Result(run, track + "_parts"));
  ASSERT_EQ(input.size(), channels) << Result(run, track + "_input");
  ASSERT_EQ(parts.size(), 2 * channels) << Result(run, track + "_parts");
  for (const auto& channel : input) ASSERT_EQ(channel.size(), static_cast<size_t>(kTakeFrames));
  for (const auto& channel : parts) ASSERT_EQ(channel.size(), static_cast<size_t>(kTakeFrames));

  // One bad sample every four seconds, in the first channel only; one of them with a
  // second of the take on either side. The sustained part after it is what it was
  // before (it was silent, or not a number).
  std::vector<int> bad;
  for (int k = 0; k < kTakeFrames; ++k) {
    if (!std::isfinite(input[0][k])) bad.push_back(k);
  }
  ASSERT_EQ(bad.size(), 2u);
  const int at = bad[0] >= kRate ? bad[0] : bad[1];
  ASSERT_LE(at + kRate, kTakeFrames);
  for (size_t c = 0; c < channels; ++c) {
    const std::vector<float>& sustain = parts[c + channels];
    // From 0.1 s after a hit for 0.8 s on either side: the same stretch of the beat.
    const double before = Rms(sustain, at - 9 * kRate / 10, at - kRate / 10);
    const double after = Rms(sustain, at + kRate / 10, at + 9 * kRate / 10);
    std::printf("%s channel %zu, bad sample at %.3f s: sustained part RMS %.4f before, %.4f after\n",
                track.c_str(), c, static_cast<double>(at) / kRate, before, after);
    EXPECT_GT(before, 0.02) << "channel " << c << ": nothing sustained to begin with";
    EXPECT_NEAR(after, before, 0.1 * before) << "channel " << c;
  }

  // Sample by sample: transient and sustain 0 at a bad sample, elsewhere finite and adding up.
  for (size_t c = 0; c < channels; ++c) {
    const std::vector<float>&x = input[c], &transient = parts[c], &sustain = parts[c + channels];
    double worst = 0.0;
    for (int k = 0; k < kTakeFrames; ++k) {
      if (!std::isfinite(x[k])) {
        ASSERT_EQ(transient[k], 0.0f) << "channel " << c << ", frame " << k;
        ASSERT_EQ(sustain[k], 0.0f) << "channel " << c << ", frame " << k;
        continue;
      }
      ASSERT_TRUE(std::isfinite(transient[k]) && std::isfinite(sustain[k])) << "channel " << c << ", frame " << k;
      // Ardour's two bounces ramp the take in differently (over its first tenth of a
      // second or so); each part is rounded to single precision on the way.
      if (k < kFadedIn) continue;
      const double miss = std::fabs(static_cast<double>(transient[k]) + sustain[k] - x[k]);
      ASSERT_LE(miss, 1e-6 * std::fabs(x[k]) + 1e-9) << "channel " << c << ", frame " << k;
      worst = std::max(worst, miss);
    }
    std::printf("%s channel %zu: the parts miss the input by %g at most\n", track.c_str(), c, worst);
  }
}

}  // namespace

void ExpectSplitAfterABadSampleInArdour(const std::string& bundle, const std::string& path_variable,
                                        const std::string& plugin_type,
                                        const std::vector<ArdourSplitter>& splitters) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  ardour.InstallLuaScript("brindle_test_bad_sample.lua", kTakeScript);
  const ArdourHarness::SessionRun run =
      ardour.RunSession(bundle, SessionScript(plugin_type, splitters), path_variable);
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << run.output;
  for (const char* key : {"device", "Take1_generator", "Take2_generator"})
    EXPECT_EQ(Result(run, key), "true") << key << "\n" << run.output;
  for (const ArdourSplitter& splitter : splitters) {
    const std::string track = TrackOf(*splitter.description);
    EXPECT_EQ(Result(run, track + "_added"), "true") << track << "\n" << run.output;
    ExpectSplitGoesOn(run, track, static_cast<size_t>(plug::ChannelCount(splitter.description->inputs)));
  }
}

}  // namespace vst3test
