// What Ardour shows and keeps of the module: the defaults of a fresh instance,
// the factory presets in its preset list (loading one sets the parameters), a
// saved session that keeps the same state for the component and the controller,
// and a session holding only one of the two (the component's alone, or the
// controller's alone as projects saved by earlier builds hold it) restored from it; and the values Ardour records for a preset chosen from its list.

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
#include "tests/vst3/ArdourPresetSession.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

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

std::string ToBase64(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) |
                       (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
    text += kDigits[(n >> 18) & 63];
    text += kDigits[(n >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return text;
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, T value) {
  const auto* raw = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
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

// `blob`'s 48-byte header (its class ID) with a single chunk `id` behind it.
std::vector<uint8_t> BlobWithOnly(const std::vector<uint8_t>& blob, const char* id,
                                  const std::vector<uint8_t>& chunk) {
  std::vector<uint8_t> only(blob.begin(), blob.begin() + 40);
  Append<int64_t>(only, 48 + static_cast<int64_t>(chunk.size()));
  only.insert(only.end(), chunk.begin(), chunk.end());
  only.insert(only.end(), {'L', 'i', 's', 't'});
  Append<int32_t>(only, 1);
  only.insert(only.end(), id, id + 4);
  Append<int64_t>(only, 48);
  Append<int64_t>(only, static_cast<int64_t>(chunk.size()));
  return only;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text of the first <chunk> element in a saved session.
std::string SavedChunk(const std::string& session_file) {
  const std::string xml = FileText(session_file);
  const size_t begin = xml.find("<chunk>");
  const size_t end = xml.find("</chunk>");
  if (begin == std::string::npos || end == std::string::npos) return {};
  return xml.substr(begin + 7, end - begin - 7);
}

// Controls as Ardour numbers them: Bypass, then the effect's eight. Each script
// adds one track with Brindle on it, and inspect() reports every control after
// the reload as "value<N>".
const std::string kCommon = R"lua(
local function add_brindle()
  local tracks = Session:new_audio_track(1, 2, nil, 1, "Drums",
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, "Brindle", ARDOUR.PluginType.VST3, "")
  tracks:front():add_processor_by_index(proc, 0, nil, true)
  return proc
end
local function inspect()
  for route in Session:get_routes():iter() do
    local proc = route:nth_plugin(0)
    if not proc:isnil() then
      for i = 0, 8 do report("value" .. i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
    end
  end
end
)lua";

const std::string kPresetsAndSave = kCommon + R"lua(
local function build()
  local proc = add_brindle()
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

)lua";

TEST(ArdourPresetStateTest, DefaultsPresetsAndTheComponentsStateInArdour) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const auto run = ardour.RunSession(Vst3TestModule::BuiltBundle(), kPresetsAndSave);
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
    EXPECT_NEAR(number("value" + std::to_string(i)), reloaded[i], 1e-4) << "control " << i;
  }
}

// A session that keeps the plug-in's state only in one chunk, and no plain
// values beside it: what it restores came from that chunk alone.
TEST(ArdourPresetStateTest, OneChunkAloneRestoresASession) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const std::string kEdit = kCommon + R"lua(
local function build()
  local proc = add_brindle()
  ARDOUR.LuaAPI.set_processor_param(proc, 0, 1)
  ARDOUR.LuaAPI.set_processor_param(proc, 1, 50)
  ARDOUR.LuaAPI.set_processor_param(proc, 6, -45)
end
)lua";
  const auto saved = ardour.RunSession(Vst3TestModule::BuiltBundle(), kEdit);
  ASSERT_TRUE(saved.Finished()) << saved.status << ":\n" << saved.output;
  const std::string session_file = (ardour.SessionFolder() / "brindle.ardour").string();
  const std::string xml = FileText(session_file);
  const std::string chunk_text = SavedChunk(session_file);
  const std::vector<uint8_t> blob = Base64(chunk_text);
  const auto chunks = Chunks(blob);
  ASSERT_EQ(chunks.count("Comp"), 1u);
  ASSERT_EQ(chunks.count("Cont"), 1u);

  const std::vector<double> expected = {1.0, 50.0, 10.0, 10.0, 10.0, 100.0, -45.0, 2.0, -2.0};
  // The component's alone (a host or preset file that keeps only it), and the
  // controller's alone (a project saved before the component kept state).
  for (const char* id : {"Comp", "Cont"}) {
    std::string edited = xml;
    edited.replace(edited.find(chunk_text), chunk_text.size(),
                   ToBase64(BlobWithOnly(blob, id, chunks.at(id))));
    // Ardour also keeps plain values (the plug-in's ports and the insert's
    // controls) and sends them after the chunk: drop them.
    const size_t insert = edited.rfind("<Processor id=", edited.find("name=\"Brindle\""));
    for (const char* element : {"<Port id=", "<Controllable "}) {
      for (size_t at; (at = edited.find(element, insert)) != std::string::npos &&
                      at < edited.find("</Processor>", insert);) {
        edited.erase(at, edited.find("/>", at) + 2 - at);
      }
    }
    std::ofstream(session_file, std::ios::trunc) << edited;

    const auto reloaded = ardour.ReloadSession(kEdit);
    ASSERT_TRUE(reloaded.Finished()) << id << " " << reloaded.status << ":\n" << reloaded.output;
    for (int i = 0; i <= 8; ++i) {
      EXPECT_NEAR(reloaded.Number("value" + std::to_string(i)), expected[i], 1e-4)
          << id << ", control " << i;
    }
  }
}

// Ardour's own values follow a preset chosen from its list, saved, reloaded and
// chosen again (Ardour's controls: Bypass, then the shaper's twelve; Threshold 6).
TEST(ArdourPresetStateTest, ArdourRecordsTheValuesOfAChosenPreset) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  ExpectPresetKeptInArdour(ardour, Vst3TestModule::BuiltBundle(), "VST3_PATH",
                           {"VST3", "Brindle Shaper", "Brindle Shaper", 1, 12, 6, -42.0, "More Attack"});
}

}  // namespace
}  // namespace vst3test
