// An Ardour session saved with the LV2 bundle as it was before the plug-in
// family (tests/lv2/fixtures/ardour-session-e2e444e, README there) loads with
// this build's bundle: Brindle comes back with the values stored by port
// symbol, routed as it was, and Ardour's render of the session's take through
// it is the render the earlier build made, bit for bit.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2TestSignals.h"
#include "tests/vst3/ArdourHarness.h"

namespace lv2test {
namespace {

namespace fs = std::filesystem;
using vst3test::ArdourHarness;

// The take the session's one region plays: recorded when the session was made,
// then replaced by this signal (the session names the file, the test writes it).
constexpr int kTakeFrames = 28672;
constexpr double kTakeRate = 48000.0;
constexpr unsigned kTakeSeed = 9;
// FNV-1a over the float bits of each stem of the earlier build's render.
constexpr std::uint64_t kTransientChecksum = 0x1b395a9cecc72cd5u;
constexpr std::uint64_t kSustainChecksum = 0x46ec57970b4b9287u;

bool WriteTake(const fs::path& path) {
  const std::vector<float> take = DrumsOverTone(kTakeFrames, kTakeRate, kTakeSeed);
  SF_INFO info{};
  info.samplerate = static_cast<int>(kTakeRate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const bool written = sf_writef_float(file, take.data(), kTakeFrames) == kTakeFrames;
  sf_close(file);
  return written;
}

// The stem's frame count and checksum; 0 frames when it does not read.
std::pair<sf_count_t, std::uint64_t> Checksum(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr || info.channels != 1) {
    if (file != nullptr) sf_close(file);
    return {0, 0};
  }
  std::vector<float> samples(static_cast<size_t>(info.frames));
  const sf_count_t frames = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  std::uint64_t hash = 1469598103934665603u;
  for (const float sample : samples) {
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (bits >> (8 * byte)) & 0xFFu;
      hash *= 1099511628211u;
    }
  }
  return {frames, hash};
}

// With the engine on silence, the plug-in's histories stay empty until the
// render: it starts where the earlier build's did.
const char* const kLoadAndRender = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
report("device", AudioEngine:set_device_name("Silence") == 0)
load_session(FOLDER, "stored")
ARDOUR.LuaAPI.usleep(300000)
for route in Session:get_routes():iter() do
  if route:name() == "Drums" then
    local proc = route:nth_plugin(0)
    local insert = proc:to_plugininsert()
    report("name", proc:display_name())
    report("routing", insert:input_streams():n_audio() .. "/" .. insert:output_streams():n_audio())
    for i = 0, 7 do report("value" .. i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
    local track = route:to_track()
    local region = nil
    for r in track:playlist():region_list():iter() do region = r end
    report("region_frames", region:length():samples())
    local start = region:position():samples()
    local stems = track:bounce_range(start, start + region:length():samples(), ARDOUR.InterThreadInfo(),
                                     proc, true, "stems")
    report("rendered", not stems:isnil())
    local channels = stems:to_audioregion():n_channels()
    report("channels", channels)
    for c = 0, channels - 1 do report("stem" .. c, stems:source(c):to_filesource():path()) end
  end
end
close_session()
report("done", true)
)lua";

TEST(Lv2StoredSession, AnArdourSessionOfTheEarlierBuildLoadsWithItsValuesAndRendersTheSame) {
  ArdourHarness ardour;
  ASSERT_TRUE(ardour.Found()) << "Ardour's library folder not found: install Debian's ardour";
  const fs::path session = ardour.Home() / "stored";
  const fs::path audio = session / "interchange" / "stored" / "audiofiles";
  fs::create_directories(audio);
  fs::copy_file(fs::path(BRINDLE_LV2_FIXTURES) / "ardour-session-e2e444e" / "stored.ardour",
                session / "stored.ardour");
  ASSERT_TRUE(WriteTake(audio / "Take1_Drums-1.wav"));
  ardour.PluginFolderWith(Lv2World::BuiltBundle());
  std::string script = kLoadAndRender;
  script.replace(script.find("FOLDER"), 6, "[[" + session.string() + "]]");
  const ArdourHarness::SessionRun run = ardour.RunScript(script, "LV2_PATH");
  const auto& results = run.results;
  ASSERT_TRUE(run.Finished()) << "status " << run.status << ", output:\n" << run.output;

  for (const char* key : {"device", "rendered"})
    EXPECT_EQ(results.count(key) ? results.at(key) : "(none)", "true") << key << "\n" << run.output;
  EXPECT_EQ(results.at("name"), "Brindle");
  EXPECT_EQ(results.at("routing"), "1/2");
  // The values the session stores, set in the earlier build.
  const double stored[] = {42.5, 3.25, 55.5, 24.75, 61.5, -41.5, 3.75, -0.75};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(run.Number("value" + std::to_string(i)), stored[i]) << i;
  EXPECT_EQ(run.Number("region_frames"), kTakeFrames);
  ASSERT_EQ(results.at("channels"), "2");
  const auto transient = Checksum(results.at("stem0"));
  const auto sustain = Checksum(results.at("stem1"));
  EXPECT_EQ(transient.first, kTakeFrames);
  EXPECT_EQ(sustain.first, kTakeFrames);
  EXPECT_EQ(transient.second, kTransientChecksum) << std::hex << transient.second;
  EXPECT_EQ(sustain.second, kSustainChecksum) << std::hex << sustain.second;
}

}  // namespace
}  // namespace lv2test
