// An Ardour session whose stored plug-in state holds values that are not
// numbers (damaged on disk, or written by a broken build) must not cost the user
// the settings Ardour keeps beside it. Ardour stores a VST3 plug-in's values
// twice: as <Port> values and inside <chunk> (the component's and the
// controller's state). On loading it sets the ports, then hands the plug-in the
// chunk; when the plug-in takes it, Ardour reads the values back from the
// plug-in and trusts them. So a state of NaNs that the plug-in took (keeping its
// defaults) put the defaults over the user's values, and the next save wrote
// them to disk. Refused, it leaves the port values in place: the user's values
// survive the reload, the save after it and the reload after that.
// Brindle (the parameter block) and Brindle Stereo (the codec) each on a track.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/plug/ParameterCodec.h"
#include "tests/hosts/vst3/Vst3TestModule.h"
#include "tests/vst3/ArdourHarness.h"

namespace vst3test {
namespace {

using Bytes = std::vector<uint8_t>;

template <typename T>
T At(const Bytes& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);  // little-endian, as the machine
  return value;
}

// The entries of Ardour's chunk (the VST3 preset file layout: "VST3", version,
// class ID, then the offset of a list of entries "Comp" and "Cont", each an
// offset and a size).
struct Entry {
  std::string id;
  size_t offset, size;
};
std::vector<Entry> Entries(const Bytes& chunk) {
  std::vector<Entry> entries;
  if (chunk.size() < 48 || std::memcmp(chunk.data(), "VST3", 4) != 0) return entries;
  const size_t list = static_cast<size_t>(At<int64_t>(chunk, 40));
  if (list + 8 > chunk.size() || std::memcmp(chunk.data() + list, "List", 4) != 0) return entries;
  const int32_t count = At<int32_t>(chunk, list + 4);
  for (int32_t k = 0; k < count && list + 8 + 20 * (k + 1) <= chunk.size(); ++k) {
    const size_t at = list + 8 + 20 * static_cast<size_t>(k);
    entries.push_back({std::string(reinterpret_cast<const char*>(chunk.data() + at), 4),
                       static_cast<size_t>(At<int64_t>(chunk, at + 4)),
                       static_cast<size_t>(At<int64_t>(chunk, at + 12))});
  }
  return entries;
}

// Where one state's stored values lie: a codec state's pair values, or the
// parameter block before the bypass flag.
std::vector<size_t> ValueOffsets(const Bytes& chunk, const Entry& entry) {
  std::vector<size_t> offsets;
  if (entry.size >= 12 && std::memcmp(chunk.data() + entry.offset, plug::codec::kMagic, 4) == 0) {
    const uint32_t count = At<uint32_t>(chunk, entry.offset + 8);
    for (uint32_t k = 0; k < count; ++k) offsets.push_back(entry.offset + 12 + 12 * k + 4);
  } else {
    for (size_t at = 0; at + 8 <= entry.size - 4; at += 8) offsets.push_back(entry.offset + at);
  }
  return offsets;
}

// The stored value of the parameter with stable ID `id` in the state.
double StoredValue(const Bytes& chunk, const Entry& entry, uint32_t id) {
  if (std::memcmp(chunk.data() + entry.offset, plug::codec::kMagic, 4) == 0) {
    for (size_t at : ValueOffsets(chunk, entry))
      if (At<uint32_t>(chunk, at - 4) == id) return At<double>(chunk, at);
    return -12345.0;
  }
  return At<double>(chunk, entry.offset + 8 * id);
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every <chunk> of the session, in the order of the tracks.
std::vector<std::pair<size_t, size_t>> ChunkSpans(const std::string& xml) {
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t at = xml.find("<chunk>"); at != std::string::npos; at = xml.find("<chunk>", at + 1)) {
    const size_t begin = at + 7, end = xml.find("</chunk>", begin);
    if (end == std::string::npos) break;
    spans.push_back({begin, end - begin});
  }
  return spans;
}

// Ardour's controls: Bypass first, then the plug-in's in the description's
// order (Threshold ID 5 is control 6, Slope ID 6 control 7).
const std::string kFunctions = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local tracks = {{name = "Drums", plugin = "Brindle", inputs = 1},
                {name = "Stereo", plugin = "Brindle Stereo", inputs = 2}}

local function build()
  for _, t in ipairs(tracks) do
    local track = Session:new_audio_track(t.inputs, 2, nil, 1, t.name,
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
    local proc = ARDOUR.LuaAPI.new_plugin(Session, t.plugin, ARDOUR.PluginType.VST3, "")
    report(t.name .. "_added", track:add_processor_by_index(proc, 0, nil, true) == 0)
    report(t.name .. "_set_threshold", ARDOUR.LuaAPI.set_processor_param(proc, 6, -45))
    report(t.name .. "_set_slope", ARDOUR.LuaAPI.set_processor_param(proc, 7, 3))
  end
end

local function inspect()
  for _, t in ipairs(tracks) do
    local proc = Session:route_by_name(t.name):nth_plugin(0)
    if not proc:isnil() then
      report(t.name .. "_threshold", ARDOUR.LuaAPI.get_processor_param(proc, 6))
      report(t.name .. "_slope", ARDOUR.LuaAPI.get_processor_param(proc, 7))
    end
  end
  -- The user saves the session as it came back.
  report("saved_again", Session:save_state("", false, false, false, false, false) == 0)
end
)lua";

const char* const kTracks[] = {"Drums", "Stereo"};

void ExpectTheUsersValues(const ArdourHarness::SessionRun& run, const char* when) {
  SCOPED_TRACE(when);
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << run.output;
  EXPECT_EQ(run.results.count("saved_again"), 1u);
  for (const std::string track : kTracks) {
    EXPECT_NEAR(run.Number(track + "_threshold"), -45.0, 1e-4) << track << "\n" << run.output;
    EXPECT_NEAR(run.Number(track + "_slope"), 3.0, 1e-4) << track;
  }
}

TEST(ArdourNonFiniteChunk, TheUsersStoredValuesSurviveAReloadAndASaveOfASessionWhoseChunkHoldsNaN) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto first = ardour.RunSession(Vst3TestModule::BuiltBundle(), kFunctions);
  for (const std::string track : kTracks) {
    EXPECT_EQ(first.results.count(track + "_added"), 1u) << first.output;
    EXPECT_EQ(first.results.at(track + "_added"), "true");
  }
  ExpectTheUsersValues(first, "saved and loaded as it is");

  // Every value of both states in each chunk becomes NaN.
  const std::string session = (ardour.SessionFolder() / "brindle.ardour").string();
  std::string xml = Read(session);
  const auto spans = ChunkSpans(xml);
  ASSERT_EQ(spans.size(), 2u) << xml;
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    Bytes chunk = ArdourHarness::FromBase64(xml.substr(span->first, span->second));
    const std::vector<Entry> entries = Entries(chunk);
    ASSERT_EQ(entries.size(), 2u) << "the component's state and the controller's";
    for (const Entry& entry : entries) {
      ASSERT_LE(entry.offset + entry.size, chunk.size());
      const std::vector<size_t> offsets = ValueOffsets(chunk, entry);
      ASSERT_GE(offsets.size(), 8u);
      for (size_t at : offsets) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::memcpy(chunk.data() + at, &nan, sizeof nan);
      }
    }
    xml.replace(span->first, span->second, ArdourHarness::ToBase64(chunk));
  }
  std::ofstream(session, std::ios::trunc) << xml;

  ExpectTheUsersValues(ardour.ReloadSession(kFunctions), "the chunk of NaNs loaded and saved");
  // What that save wrote: each plug-in's own state holds the user's values again.
  const std::string saved = Read(session);
  const auto saved_spans = ChunkSpans(saved);
  ASSERT_EQ(saved_spans.size(), 2u);
  for (const auto& span : saved_spans) {
    const Bytes chunk = ArdourHarness::FromBase64(saved.substr(span.first, span.second));
    for (const Entry& entry : Entries(chunk)) {
      SCOPED_TRACE(entry.id);
      EXPECT_NEAR(StoredValue(chunk, entry, 5), -45.0, 1e-4);
      EXPECT_NEAR(StoredValue(chunk, entry, 6), 3.0, 1e-4);
    }
  }
  ExpectTheUsersValues(ardour.ReloadSession(kFunctions), "the session saved after it, loaded");
}

}  // namespace
}  // namespace vst3test
