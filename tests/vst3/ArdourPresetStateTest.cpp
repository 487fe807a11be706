// What Ardour shows and keeps of the module: the defaults of a fresh instance,
// the factory presets in its preset list (loading one sets the parameters), and
// a saved session whose state Ardour keeps for the component as well as for the
// controller, brought back on reload.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/vst3/ArdourHarness.h"
#include "tests/vst3/Vst3TestModule.h"

namespace vst3test {
namespace {

std::vector<uint8_t> Base64(const std::string& text) {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if ((count += 6) >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return bytes;
}

template <typename T>
T Read(const std::vector<uint8_t>& bytes, size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The chunks of Ardour's saved plug-in state (a VST3 preset layout: 48-byte
// header ending in the list's offset; the list names each chunk's ID, offset, size).
std::map<std::string, std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& blob) {
  std::map<std::string, std::vector<uint8_t>> chunks;
  const auto list = static_cast<size_t>(Read<int64_t>(blob, 40));
  if (blob.size() < 48 || list + 8 > blob.size() || std::memcmp(&blob[list], "List", 4) != 0) {
    return chunks;
  }
  const int32_t count = Read<int32_t>(blob, list + 4);
  for (int32_t i = 0; i < count; ++i) {
    const size_t entry = list + 8 + static_cast<size_t>(i) * 20;
    if (entry + 20 > blob.size()) break;
    const auto offset = static_cast<size_t>(Read<int64_t>(blob, entry + 4));
    const auto size = static_cast<size_t>(Read<int64_t>(blob, entry + 12));
    if (offset + size > blob.size()) break;
    chunks[std::string(reinterpret_cast<const char*>(&blob[entry]), 4)] =
        std::vector<uint8_t>(blob.begin() + static_cast<long>(offset),
                             blob.begin() + static_cast<long>(offset + size));
  }
  return chunks;
}

// The text of the first <chunk> element in a saved session.
std::string SavedChunk(const std::string& session_file) {
  std::ifstream file(session_file);
  std::stringstream text;
  text << file.rdbuf();
  const std::string xml = text.str();
  const size_t begin = xml.find("<chunk>");
  const size_t end = xml.find("</chunk>");
  if (begin == std::string::npos || end == std::string::npos) return {};
  return xml.substr(begin + 7, end - begin - 7);
}

// Controls as Ardour numbers them: Bypass, then the effect's eight.
const char* const kScript = R"lua(

local function build()
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Drums",
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, "Brindle", ARDOUR.PluginType.VST3, "")
  tracks:front():add_processor_by_index(proc, 0, nil, true)
  local plugin = proc:to_plugininsert():plugin(0)
  for i = 0, 8 do report("fresh" .. i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
  for _, name in ipairs({"Serial Shaper", "Parallel Shaper"}) do
    local preset = plugin:preset_by_label(name)
    report("listed:" .. name:gsub(" ", "_"), preset ~= nil and not preset.user)
  end
  -- Away from the preset values, then back through "Parallel Shaper".
  ARDOUR.LuaAPI.set_processor_param(proc, 1, 50)
  ARDOUR.LuaAPI.set_processor_param(proc, 8, -1)
  ARDOUR.LuaAPI.usleep(300000)
  report("edited1", ARDOUR.LuaAPI.get_processor_param(proc, 1))
  report("loaded", plugin:load_preset(plugin:preset_by_label("Parallel Shaper")))
  ARDOUR.LuaAPI.usleep(300000)
  for i = 1, 8 do report("preset" .. i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
  -- What the saved session keeps.
  ARDOUR.LuaAPI.set_processor_param(proc, 0, 1)
  ARDOUR.LuaAPI.set_processor_param(proc, 6, -45)
end

local function inspect()
  for route in Session:get_routes():iter() do
    local proc = route:nth_plugin(0)
    if not proc:isnil() then
      for i = 0, 8 do report("reloaded" .. i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
    end
  end
end

)lua";

TEST(ArdourPresetStateTest, DefaultsPresetsAndTheComponentsStateInArdour) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto run = ardour.RunSession(Vst3TestModule::BuiltBundle(), kScript);
  ASSERT_TRUE(run.Finished()) << run.status << ":\n" << run.output;
  const auto& results = run.results;
  const std::string& output = run.output;
  auto number = [&run](const std::string& key) { return run.Number(key); };

  // A fresh instance shows the true defaults (Ardour keeps single precision,
  // which holds each of these exactly).
  const std::vector<double> defaults = {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0};
  EXPECT_EQ(number("fresh0"), 0.0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(number("fresh" + std::to_string(i + 1)), defaults[i]) << "parameter " << i;
  }

  EXPECT_EQ(results.at("listed:Serial_Shaper"), "true") << output;
  EXPECT_EQ(results.at("listed:Parallel_Shaper"), "true") << output;
  EXPECT_NEAR(number("edited1"), 50.0, 1e-4);
  EXPECT_EQ(results.at("loaded"), "true");
  // Both presets hold the defaults: the parameters Ardour shows went back.
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(number("preset" + std::to_string(i + 1)), defaults[i], 1e-4) << "parameter " << i;
  }

  // Ardour kept a component chunk, the same 68 bytes as the controller's.
  EXPECT_EQ(results.at("saved"), "true");
  const auto chunks = Chunks(Base64(SavedChunk((ardour.SessionFolder() / "brindle.ardour").string())));
  ASSERT_EQ(chunks.count("Comp"), 1u) << "chunks saved: " << chunks.size();
  ASSERT_EQ(chunks.count("Cont"), 1u);
  EXPECT_EQ(chunks.at("Comp").size(), 68u);
  EXPECT_EQ(chunks.at("Comp"), chunks.at("Cont"));
  EXPECT_EQ(Read<int32_t>(chunks.at("Comp"), 64), 1);  // bypassed when saved
  EXPECT_EQ(Read<double>(chunks.at("Comp"), 40), -45.0);

  const std::vector<double> reloaded = {1.0, 10.0, 10.0, 10.0, 10.0, 100.0, -45.0, 2.0, -2.0};
  for (int i = 0; i <= 8; ++i) {
    EXPECT_NEAR(number("reloaded" + std::to_string(i)), reloaded[i], 1e-4) << "control " << i;
  }
}

}  // namespace
}  // namespace vst3test
