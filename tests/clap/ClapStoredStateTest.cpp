// Sessions saved by an earlier build of the module load with the same values
// and sound the same. The fixtures in tests/clap/fixtures/ were saved by the
// module of the release before the family (commit e2e444e), through this test
// host:
//   brindle-bypassed.state  the original's 68-byte state at kStoredValues, bypass on
//   brindle-bypassed.f32    what that module rendered from it (RenderStored): the
//                           output channels one after the other, float32 little-endian
// To write them again from another build of the module:
//   BRINDLE_TEST_CLAP_MODULE=<that build>/host/clap/Brindle.clap
//   BRINDLE_CLAP_FIXTURES_OUT=tests/clap/fixtures
//   clap_module_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFixtures*'
// (the two variables in the environment of the third line)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/clap/ClapFixture.h"

namespace clap_test {
namespace {

using testhost::ClapInstance;
using testhost::EventList;

// Every parameter away from its default, each exact in binary.
const std::vector<std::pair<clap::Id, double>> kStoredValues = {
    {0, 42.5}, {1, 3.25}, {2, 27.5}, {3, 61.0}, {4, 12.5}, {5, -47.5}, {6, 5.5}, {7, -0.75}};
constexpr const char* kOriginalId = "com.dunmarsh.brindle";
constexpr std::uint32_t kBypassedFrames = 512;  // rendered first, as loaded
constexpr std::uint32_t kFrames = 2560;         // then with bypass switched off
constexpr std::uint32_t kBlock = 256;

// Noise bursts with silence between them, from integer arithmetic alone (the
// same bits on every platform).
std::vector<float> StoredSignal(std::uint32_t frames) {
  std::vector<float> x(frames);
  std::uint32_t seed = 20250101;
  for (std::uint32_t k = 0; k < frames; ++k) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f;
    x[k] = (k / 300) % 2 == 0 ? 0.5f * noise : 0.0f;
  }
  return x;
}

// A fresh instance of the original with `state` loaded renders, at 48 kHz in
// 32 bits: first kBypassedFrames as loaded (bypassed: the input and silence),
// then kFrames with bypass switched off, after the gain table has settled.
// Answers the second part, channel after channel.
std::vector<float> RenderStored(const std::vector<std::uint8_t>& state) {
  ClapInstance instance(Module(), kOriginalId);
  EXPECT_TRUE(instance.LoadState(state));
  EXPECT_TRUE(instance.Activate(48000.0, 1, kBlock));
  EXPECT_TRUE(testhost::WaitForBackgroundWork());
  const std::vector<float> input = StoredSignal(kBypassedFrames + kFrames);
  std::vector<float> out0(input.size()), out1(input.size());
  static_assert(kBypassedFrames % kBlock == 0 && kFrames % kBlock == 0);
  for (std::uint32_t start = 0; start < input.size(); start += kBlock) {
    EventList events;
    if (start == kBypassedFrames) events.ParamValue(kBypassId, 0.0);
    EXPECT_EQ(instance.Process(input.data() + start, out0.data() + start, out1.data() + start, kBlock,
                               &events),
              clap::status::kContinue);
  }
  for (std::uint32_t k = 0; k < kBypassedFrames; ++k) {
    EXPECT_EQ(out0[k], input[k]) << k;
    EXPECT_EQ(out1[k], 0.0f) << k;
  }
  std::vector<float> rendered(out0.begin() + kBypassedFrames, out0.end());
  rendered.insert(rendered.end(), out1.begin() + kBypassedFrames, out1.end());
  return rendered;
}

std::string FixturePath(const char* name) { return std::string(BRINDLE_CLAP_FIXTURES) + "/" + name; }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  ASSERT_TRUE(file.good()) << path;
}

TEST(ClapStoredState, TheOriginalsStateFromTheEarlierBuildLoadsWithItsValuesAndBytes) {
  const std::vector<std::uint8_t> stored = ReadBytes(FixturePath("brindle-bypassed.state"));
  ASSERT_EQ(stored.size(), 68u);
  ClapInstance instance(Module(), kOriginalId);
  ASSERT_TRUE(instance.LoadState(stored));
  for (const auto& [id, value] : kStoredValues) EXPECT_EQ(instance.Value(id), value) << id;
  EXPECT_EQ(instance.Value(kBypassId), 1.0);
  // Saved again, byte for byte what the earlier build wrote.
  EXPECT_EQ(instance.SaveState(), stored);
}

TEST(ClapStoredState, TheOriginalsStateFromTheEarlierBuildSoundsTheSame) {
  const std::vector<std::uint8_t> stored = ReadBytes(FixturePath("brindle-bypassed.state"));
  const std::vector<std::uint8_t> bytes = ReadBytes(FixturePath("brindle-bypassed.f32"));
  ASSERT_EQ(bytes.size(), 2u * kFrames * sizeof(float));
  std::vector<float> expected(2u * kFrames);
  std::memcpy(expected.data(), bytes.data(), bytes.size());
  const std::vector<float> rendered = RenderStored(stored);
  ASSERT_EQ(rendered.size(), expected.size());
  double energy = 0.0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
#if defined(_WIN32)
    // The gain table comes from the C library's log10 and pow, whose last bits
    // differ from Linux's, where the fixture was rendered.
    ASSERT_NEAR(rendered[k], expected[k], 1e-5f) << k;
#else
    ASSERT_EQ(rendered[k], expected[k]) << k;
#endif
    energy += static_cast<double>(expected[k]) * expected[k];
  }
  EXPECT_GT(energy, 0.0);
}

// Writes the fixtures from the module under test (see the top of this file).
TEST(ClapStoredState, DISABLED_WriteFixtures) {
  const char* folder = std::getenv("BRINDLE_CLAP_FIXTURES_OUT");
  ASSERT_NE(folder, nullptr) << "BRINDLE_CLAP_FIXTURES_OUT names the folder to write";
  std::vector<std::uint8_t> state;
  {
    ClapInstance instance(Module(), kOriginalId);
    ASSERT_TRUE(instance.Activate(48000.0, 1, kBlock));
    EventList events;
    for (const auto& [id, value] : kStoredValues) events.ParamValue(id, value);
    events.ParamValue(kBypassId, 1.0);
    std::vector<float> in(kBlock), out0(kBlock), out1(kBlock);
    ASSERT_EQ(instance.Process(in.data(), out0.data(), out1.data(), kBlock, &events), clap::status::kContinue);
    state = instance.SaveState();
    ASSERT_EQ(state.size(), 68u);
  }
  const std::vector<float> rendered = RenderStored(state);
  WriteBytes(std::string(folder) + "/brindle-bypassed.state", state.data(), state.size());
  WriteBytes(std::string(folder) + "/brindle-bypassed.f32", rendered.data(), rendered.size() * sizeof(float));
}

}  // namespace
}  // namespace clap_test
