// Ardour runs every VST2 binary: a session on the Dummy backend, its inputs a
// sine, with Brindle on a mono track, Brindle Stereo on a stereo track of four
// outputs (strict I/O off, so that Ardour keeps the sustained pair), and both
// shapers. Settings are changed, the session saved, closed and loaded again;
// what the reloaded plug-ins report is what they restored. The plug-ins that
// save their state as chunks must have had Ardour store their chunk.
// (tests/vst3's harness; the binaries are scanned into its cache first.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vst2/ChunkBytes.h"
#include "tests/vst2/Vst2Plugins.h"
#include "tests/vst3/ArdourHarness.h"
#include "tests/vst3/ArdourPresetSession.h"

namespace vst2test {
namespace {

namespace fs = std::filesystem;
using vst3test::ArdourHarness;

// Tracks by name: the plug-in, the track's inputs and outputs, and the
// normalised values set at parameter indexes. Ardour numbers a VST2 plug-in's
// parameters as the plug-in does. The Dummy backend's "Sine Wave" inputs, steady
// sines at -18 dBFS, are chosen before the session starts the engine.
const std::string kFunctions = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Sine Wave") == 0)

local tracks = {
  {name = "Mono", plugin = "Brindle", inputs = 1, outputs = 2, values = {[0] = 0.5, [5] = 0.375}},
  {name = "Stereo", plugin = "Brindle Stereo", inputs = 2, outputs = 4, values = {[5] = 0.375, [8] = 0.4}},
  {name = "Shaper", plugin = "Brindle Shaper", inputs = 1, outputs = 1, values = {[8] = 0.9, [11] = 0.25}},
  {name = "ShaperStereo", plugin = "Brindle Shaper Stereo", inputs = 2, outputs = 2,
   values = {[8] = 0.4, [9] = 0.9, [12] = 0.75}},
}

local function build()
  for _, t in ipairs(tracks) do
    local list = Session:new_audio_track(t.inputs, t.outputs, nil, 1, t.name,
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    local track = list:front()
    track:set_strict_io(false)
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
        PBD.GroupControlDisposition.NoGroup)
    local proc = ARDOUR.LuaAPI.new_plugin(Session, t.plugin, ARDOUR.PluginType.LXVST, "")
    report(t.name .. "_created", not proc:isnil())
    report(t.name .. "_added", track:add_processor_by_index(proc, 0, nil, true) == 0)
    local insert = proc:to_plugininsert()
    report(t.name .. "_inputs", insert:natural_input_streams():n_audio())
    report(t.name .. "_outputs", insert:natural_output_streams():n_audio())
    report(t.name .. "_track_outputs", track:n_outputs():n_audio())
    report(t.name .. "_label0", insert:plugin(0):parameter_label(0))
  end
  -- The largest peaks of the stereo splitter's outputs at its defaults, once the
  -- sine is steady.
  ARDOUR.LuaAPI.usleep(800000)
  local meter = Session:route_by_name("Stereo"):peak_meter()
  meter:reset_max()
  ARDOUR.LuaAPI.usleep(500000)
  for c = 0, 3 do report("Stereo_peak" .. c, meter:meter_level(c, ARDOUR.MeterType.MeterMaxPeak)) end
  for _, t in ipairs(tracks) do
    local proc = Session:route_by_name(t.name):nth_plugin(0)
    for index, value in pairs(t.values) do
      report(t.name .. "_set" .. index, ARDOUR.LuaAPI.set_processor_param(proc, index, value))
    end
  end
end

local function inspect()
  for _, t in ipairs(tracks) do
    local reloaded = Session:route_by_name(t.name):nth_plugin(0)
    if not reloaded:isnil() then
      report(t.name .. "_reloaded", reloaded:display_name())
      for index, _ in pairs(t.values) do
        report(t.name .. "_value" .. index, ARDOUR.LuaAPI.get_processor_param(reloaded, index))
      end
    end
  end
end
)lua";

struct Expected {
  const char* track;
  const char* plugin;
  int inputs, outputs;
  std::vector<std::pair<int, double>> values;
};
const Expected kExpected[] = {
    {"Mono", "Brindle", 1, 2, {{0, 0.5}, {5, 0.375}}},
    {"Stereo", "Brindle Stereo", 2, 4, {{5, 0.375}, {8, 0.4}}},
    {"Shaper", "Brindle Shaper", 1, 1, {{8, 0.9}, {11, 0.25}}},
    {"ShaperStereo", "Brindle Shaper Stereo", 2, 2, {{8, 0.4}, {9, 0.9}, {12, 0.75}}},
};

// Ardour's environment for its scanner, as the harness sets it for the session.
int ScanInto(const ArdourHarness& ardour, const std::vector<fs::path>& binaries, std::string& log) {
  std::string command = "env -i PATH=/usr/bin:/bin HOME=" + ArdourHarness::Quoted(ardour.Home().string()) +
                        " XDG_CACHE_HOME=" + ArdourHarness::Quoted((ardour.Home() / ".cache").string()) +
                        " XDG_CONFIG_HOME=" + ArdourHarness::Quoted((ardour.Home() / ".config").string()) +
                        " LD_LIBRARY_PATH=" + ArdourHarness::Quoted(ardour.LibraryFolder()) + " " +
                        ArdourHarness::Quoted(ardour.LibraryFolder() + "/ardour-vst-scanner") + " -f";
  for (const fs::path& binary : binaries) command += " " + ArdourHarness::Quoted(binary.string());
  const fs::path out = ardour.Home() / "scan.log";
  const int status = std::system((command + " > " + ArdourHarness::Quoted(out.string()) + " 2>&1").c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  log = text.str();
  return status;
}

// Copies every binary into a folder of its own (`binaries`), which the harness
// copies into the session's plug-in folder (where Ardour searches its folders below
// too). Ardour finds a VST2 plug-in only through its scanner's cache entry,
// written for the file it will load: the copies there are scanned.
void ScanEveryBinary(ArdourHarness& ardour, std::string& binaries, std::string& scan_log) {
  const fs::path folder_of_binaries = ardour.Home() / "binaries" / "brindle-vst2";
  fs::create_directories(folder_of_binaries);
  for (const PluginCase& c : PluginCases()) {
    const Vst2Binary* binary = Vst2BinaryOf(c.unique_id);
    ASSERT_NE(binary, nullptr) << c.name;
    fs::copy_file(binary->path, folder_of_binaries / fs::path(binary->path).filename());
  }
  binaries = folder_of_binaries.string();
  const fs::path folder = ardour.PluginFolderWith(binaries) / folder_of_binaries.filename();
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(folder)) copies.push_back(entry.path());
  ASSERT_EQ(copies.size(), PluginCases().size());
  ScanInto(ardour, copies, scan_log);
}

TEST(Vst2ArdourSession, EveryBinaryRunsOnItsTrackAndKeepsItsSettingsAcrossSavingAndReloading) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  std::string binaries, scan_log;
  ASSERT_NO_FATAL_FAILURE(ScanEveryBinary(ardour, binaries, scan_log));

  const auto run = ardour.RunSession(binaries, kFunctions, "LXVST_PATH");
  const auto& results = run.results;
  const std::string& output = run.output;
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << output << "\nscan:\n" << scan_log;
  EXPECT_EQ(results.at("device"), "true");
  EXPECT_EQ(results.at("saved"), "true");

  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.track);
    const std::string t = e.track;
    ASSERT_EQ(results.count(t + "_created"), 1u) << output;
    EXPECT_EQ(results.at(t + "_created"), "true") << output;
    EXPECT_EQ(results.at(t + "_added"), "true") << output;
    EXPECT_EQ(results.at(t + "_inputs"), std::to_string(e.inputs));
    EXPECT_EQ(results.at(t + "_outputs"), std::to_string(e.outputs));
    EXPECT_EQ(results.at(t + "_track_outputs"), std::to_string(e.outputs));
    EXPECT_EQ(results.at(t + "_label0"), "Power");
    ASSERT_EQ(results.count(t + "_reloaded"), 1u) << output;
    EXPECT_EQ(results.at(t + "_reloaded"), e.plugin);
    for (const auto& [index, value] : e.values) {
      const std::string i = std::to_string(index);
      EXPECT_EQ(results.at(t + "_set" + i), "true") << i;
      // Values pass through single precision in Ardour.
      EXPECT_NEAR(run.Number(t + "_value" + i), value, 1e-6) << i;
    }
  }

  // The stereo splitter on its four outputs: the steady sine of each channel is
  // mostly its sustained part (on outputs 3 and 4), little of it transient
  // (outputs 1 and 2). What stays transient depends on the sine's frequency,
  // which the Dummy backend varies. Meters show peaks only: the module tests
  // check that the parts add up, sample by sample.
  for (int c = 0; c < 2; ++c) {
    const double transient = run.Number("Stereo_peak" + std::to_string(c));
    const double sustain = run.Number("Stereo_peak" + std::to_string(c + 2));
    EXPECT_NEAR(sustain, -18.0, 1.0) << "channel " << c;
    EXPECT_LT(transient, sustain - 3.0) << "channel " << c;
  }

  // Ardour stored the chunk of each plug-in that asks for it, and the values of
  // the one that does not.
  std::ifstream saved(ardour.SessionFolder() / "brindle.ardour");
  std::stringstream session;
  session << saved.rdbuf();
  const std::string xml = session.str();
  size_t chunks = 0;
  for (size_t at = xml.find("<chunk"); at != std::string::npos; at = xml.find("<chunk", at + 1)) ++chunks;
  EXPECT_EQ(chunks, 3u) << "the three codec plug-ins' chunks";
}

// A factory program chosen from Ardour's list, saved, reloaded and chosen again
// once it is current: Ardour records what the program changed as it records
// automation (its controls are the shaper's twelve parameters, by normalised
// value; Threshold 5).
TEST(Vst2ArdourSession, ArdourRecordsTheValuesOfAChosenProgram) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const PluginCase* shaper = nullptr;
  for (const PluginCase& c : PluginCases()) {
    if (std::string(c.name) == "Brindle Shaper") shaper = &c;
  }
  ASSERT_NE(shaper, nullptr);
  const Vst2Binary* binary = Vst2BinaryOf(shaper->unique_id);
  ASSERT_NE(binary, nullptr);
  const fs::path binaries = ardour.Home() / "binaries" / "brindle-shaper-vst2";
  fs::create_directories(binaries);
  fs::copy_file(binary->path, binaries / fs::path(binary->path).filename());
  const fs::path folder = ardour.PluginFolderWith(binaries.string()) / binaries.filename();
  std::string scan_log;
  ScanInto(ardour, {folder / fs::path(binary->path).filename()}, scan_log);
  vst3test::ExpectPresetKeptInArdour(
      ardour, binaries.string(), "LXVST_PATH",
      {"LXVST", "Brindle Shaper", "Brindle Shaper", 0, 11, 5, 0.5, "More Attack"});
}

// A session whose stored chunks hold values that are not numbers (damaged on
// disk, or written by a broken build) must not cost the user the settings
// Ardour keeps beside them (its <Controllable> values). Ardour 7.3 loading a
// VST2 plug-in that saves chunks sets the values it keeps that differ from the
// plug-in's, resumes it, selects the program <chunk program="..."> names and
// then sets the chunk (the bank); the chunk refused, it does nothing more.
// Every plug-in on its track, Threshold (index 5) set to -45 dB and Slope
// (index 6) to 3; the session saved and loaded (RunSession), then every value in
// each stored chunk (the codec plug-ins' banks: every slot's pairs, the bypass
// pair too) replaced by NaN; loaded, saved as it came back and loaded again.
// Brindle stores no chunk but its values (set one by one), and keeps them too.
const std::string kNonFiniteFunctions = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local tracks = {{name = "Mono", plugin = "Brindle", inputs = 1, outputs = 2},
                {name = "Stereo", plugin = "Brindle Stereo", inputs = 2, outputs = 4},
                {name = "Shaper", plugin = "Brindle Shaper", inputs = 1, outputs = 1},
                {name = "ShaperStereo", plugin = "Brindle Shaper Stereo", inputs = 2, outputs = 2}}

local function build()
  for _, t in ipairs(tracks) do
    local track = Session:new_audio_track(t.inputs, t.outputs, nil, 1, t.name,
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
    track:set_strict_io(false)
    local proc = ARDOUR.LuaAPI.new_plugin(Session, t.plugin, ARDOUR.PluginType.LXVST, "")
    report(t.name .. "_added", track:add_processor_by_index(proc, 0, nil, true) == 0)
    -- Normalised: Threshold -60 .. -20 dB linear, Slope 1 .. 10 by the square.
    report(t.name .. "_set_threshold", ARDOUR.LuaAPI.set_processor_param(proc, 5, 0.375))
    report(t.name .. "_set_slope", ARDOUR.LuaAPI.set_processor_param(proc, 6, math.sqrt(2 / 9)))
  end
end

local function inspect()
  for _, t in ipairs(tracks) do
    local proc = Session:route_by_name(t.name):nth_plugin(0)
    if not proc:isnil() then
      report(t.name .. "_threshold", ARDOUR.LuaAPI.get_processor_param(proc, 5))
      report(t.name .. "_slope", ARDOUR.LuaAPI.get_processor_param(proc, 6))
    end
  end
  -- The user saves the session as it came back.
  report("saved_again", Session:save_state("", false, false, false, false, false) == 0)
end
)lua";

const char* const kNonFiniteTracks[] = {"Mono", "Stereo", "Shaper", "ShaperStereo"};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every <chunk ...> content of the session, in the order of the tracks.
std::vector<std::pair<size_t, size_t>> ChunkSpans(const std::string& xml) {
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t at = xml.find("<chunk"); at != std::string::npos; at = xml.find("<chunk", at + 1)) {
    const size_t begin = xml.find('>', at) + 1, end = xml.find("</chunk>", begin);
    if (begin == 0 || end == std::string::npos) break;
    spans.push_back({begin, end - begin});
  }
  return spans;
}

template <typename T>
T ValueAt(const Bytes& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);  // little-endian, as the machine
  return value;
}

// Where the codec states of a stored chunk lie (host/vst2/Vst2Programs.h): the
// one state of a program chunk, or every initialised slot's of a bank (header,
// current program, slot records); the current slot's state is noted.
struct CodecStates {
  std::vector<size_t> states;
  size_t current = std::string::npos;
};
CodecStates FindCodecStates(const Bytes& chunk) {
  CodecStates found;
  const Bytes header = Header();
  if (chunk.size() < 12 || !std::equal(header.begin(), header.end(), chunk.begin())) {
    found.states.push_back(0);
    found.current = 0;
    return found;
  }
  const int32_t current = ValueAt<int32_t>(chunk, 8);
  size_t at = 12;
  for (int32_t slot = 0; at + 5 <= chunk.size(); ++slot) {
    at += 4 + static_cast<size_t>(ValueAt<int32_t>(chunk, at));
    if (at >= chunk.size() || chunk[at++] == 0) continue;
    if (at + 12 > chunk.size()) break;
    found.states.push_back(at);
    if (slot == current) found.current = at;
    at += 12 + 12 * static_cast<size_t>(ValueAt<uint32_t>(chunk, at + 8));
  }
  return found;
}

// The stored value of the parameter with stable ID `id` in the codec state at `state`.
double StoredValue(const Bytes& chunk, size_t state, uint32_t id) {
  const uint32_t count = ValueAt<uint32_t>(chunk, state + 8);
  for (uint32_t k = 0; k < count; ++k) {
    const size_t pair = state + 12 + 12 * k;
    if (ValueAt<uint32_t>(chunk, pair) == id) return ValueAt<double>(chunk, pair + 4);
  }
  return -12345.0;
}

void ExpectTheUsersValues(const ArdourHarness::SessionRun& run, const char* when) {
  SCOPED_TRACE(when);
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << run.output;
  EXPECT_EQ(run.results.count("saved_again"), 1u);
  for (const std::string track : kNonFiniteTracks) {
    const double threshold = run.Number(track + "_threshold") * 40.0 - 60.0;
    const double slope_position = run.Number(track + "_slope");
    EXPECT_NEAR(threshold, -45.0, 1e-4) << track << "\n" << run.output;
    EXPECT_NEAR(slope_position * slope_position * 9.0 + 1.0, 3.0, 1e-4) << track;
  }
}

TEST(Vst2ArdourSession, TheUsersStoredValuesSurviveAReloadAndASaveOfASessionWhoseChunkHoldsNaN) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  std::string binaries, scan_log;
  ASSERT_NO_FATAL_FAILURE(ScanEveryBinary(ardour, binaries, scan_log));
  const auto first = ardour.RunSession(binaries, kNonFiniteFunctions, "LXVST_PATH");
  for (const std::string track : kNonFiniteTracks) {
    ASSERT_EQ(first.results.count(track + "_added"), 1u) << first.output << "\nscan:\n" << scan_log;
    EXPECT_EQ(first.results.at(track + "_added"), "true");
  }
  ExpectTheUsersValues(first, "saved and loaded as it is");

  const fs::path session = ardour.SessionFolder() / "brindle.ardour";
  std::string xml = ReadFile(session);
  const auto spans = ChunkSpans(xml);
  ASSERT_EQ(spans.size(), 3u) << "the codec plug-ins' chunks\n" << xml;
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    Bytes chunk = vst3test::ArdourHarness::FromBase64(xml.substr(span->first, span->second));
    const CodecStates found = FindCodecStates(chunk);
    ASSERT_FALSE(found.states.empty());
    for (size_t state : found.states) {
      ASSERT_EQ(std::memcmp(chunk.data() + state, "Brps", 4), 0);
      const uint32_t count = ValueAt<uint32_t>(chunk, state + 8);
      ASSERT_GE(count, 8u);
      ASSERT_LE(state + 12 + 12 * count, chunk.size());
      for (uint32_t k = 0; k < count; ++k) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::memcpy(chunk.data() + state + 12 + 12 * k + 4, &nan, sizeof nan);
      }
    }
    xml.replace(span->first, span->second, vst3test::ArdourHarness::ToBase64(chunk));
  }
  std::ofstream(session, std::ios::trunc) << xml;

  ExpectTheUsersValues(ardour.ReloadSession(kNonFiniteFunctions, "LXVST_PATH"),
                       "the chunks of NaNs loaded and saved");
  // What that save wrote: each plug-in's own state holds the user's values again.
  const std::string saved = ReadFile(session);
  const auto saved_spans = ChunkSpans(saved);
  ASSERT_EQ(saved_spans.size(), 3u);
  for (const auto& span : saved_spans) {
    const Bytes chunk = vst3test::ArdourHarness::FromBase64(saved.substr(span.first, span.second));
    const CodecStates found = FindCodecStates(chunk);
    ASSERT_NE(found.current, std::string::npos);
    EXPECT_NEAR(StoredValue(chunk, found.current, 5), -45.0, 1e-4);
    EXPECT_NEAR(StoredValue(chunk, found.current, 6), 3.0, 1e-4);
  }
  ExpectTheUsersValues(ardour.ReloadSession(kNonFiniteFunctions, "LXVST_PATH"),
                       "the session saved after it, loaded");
}

}  // namespace
}  // namespace vst2test
