// The CLAP module's processing entries on an armed thread allocate nothing,
// release nothing and wait for nobody, for every plug-in of the module: plain
// blocks of both sample sizes, blocks cut into pieces by parameter events (time
// and threshold parameters, and the curve parameters that start a gain-table
// rebuild), bypass, flush, and the host's buffers that go through staging
// (in place, ports in the other sample size), and factory presets loaded by the
// main thread while the audio thread processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "tests/audit/AudioThreadAudit.h"
#include "tests/clap/ClapFixture.h"
#include "tests/hosts/clap/ClapPresetCrawl.h"

namespace clap_test {
namespace {

using testhost::EventList;

#define EXPECT_QUIET(tally, what)                                   \
  do {                                                              \
    EXPECT_EQ((tally).allocations, 0) << what;                      \
    EXPECT_EQ((tally).releases, 0) << what;                         \
    EXPECT_EQ((tally).waits, 0) << what;                            \
    EXPECT_EQ((tally).contended_locks, 0) << what;                  \
  } while (0)

class ClapAudit : public ClapPluginTest {
 protected:
  void SetUp() override {
    ClapPluginTest::SetUp();
    std::mt19937 random(9);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const int inputs = In().Ports().InputChannels(), outputs = In().Ports().OutputChannels();
    wide_ = Channels<double>(inputs, outputs, kFrames);
    narrow_ = Channels<float>(inputs, outputs, kFrames);
    for (int c = 0; c < inputs; ++c) {
      for (std::size_t k = 0; k < kFrames; ++k) {
        wide_.in[c][k] = noise(random);
        narrow_.in[c][k] = static_cast<float>(wide_.in[c][k]);
      }
    }
    in64_ = wide_.InPointers();
    out64_ = wide_.OutPointers();
    in32_ = narrow_.InPointers();
    out32_ = narrow_.OutPointers();
    // Warm-up outside the audit, then a settled gain table: a curve change must
    // start a rebuild, not restart a running one.
    Blocks(nullptr, 1);
    ASSERT_TRUE(testhost::WaitForBackgroundWork());
  }
  void Blocks(const EventList* events, int count, std::uint32_t frames = kFrames) {
    for (int b = 0; b < count; ++b) {
      In().Process(in64_.data(), out64_.data(), frames, events);
      In().Process(in32_.data(), out32_.data(), frames, events);
    }
  }
  static constexpr std::size_t kFrames = 4096;
  Channels<double> wide_{0, 0, 0};
  Channels<float> narrow_{0, 0, 0};
  std::vector<const double*> in64_;
  std::vector<double*> out64_;
  std::vector<const float*> in32_;
  std::vector<float*> out32_;
};

TEST_P(ClapAudit, SeesAnAllocationMadeInsideTheModule) {
  audit::Arm();
  In().SaveState();
  EXPECT_GT(audit::Disarm().allocations, 0);
}

TEST_P(ClapAudit, SteadyProcessingIsQuiet) {
  audit::Arm();
  Blocks(nullptr, 100);
  EXPECT_QUIET(audit::Disarm(), "steady blocks");
}

TEST_P(ClapAudit, BlocksCutByEventsAreQuiet) {
  std::vector<EventList> lists(3);
  for (std::uint32_t e = 0; e < 40; ++e) {
    lists[0].ParamValue(e % 6, 5.0 + e % 7, e * 100);  // time and threshold parameters
    lists[1].ParamValue(kBypassId, e % 2, e * 100);
  }
  lists[2].ParamValue(kSlopeId, 3.5, 17);  // starts a gain-table rebuild
  lists[2].ParamValue(7, -3.0, 2000);
  for (int i = 0; i < 3; ++i) {
    audit::Arm();
    Blocks(&lists[i], 5);
    EXPECT_QUIET(audit::Disarm(), "blocks with events " << i);
  }
  audit::Arm();
  In().Flush(&lists[0]);
  EXPECT_QUIET(audit::Disarm(), "flush");
}

// Inputs that share memory with the main output's channels, and 32-bit input
// ports beside 64-bit outputs: the staging is made with the instance.
TEST_P(ClapAudit, StagedBuffersAreQuiet) {
  std::vector<double*> in_place = out64_;
  const int shared = std::min(In().Ports().InputChannels(), static_cast<int>(In().Ports().outputs[0]));
  for (int c = 0; c < shared; ++c) in_place[c] = wide_.in[c].data();
  testhost::PortBuffers<float> inputs32(In().Ports());
  testhost::PortBuffers<double> outputs64(In().Ports());
  inputs32.Point(in32_.data(), out32_.data());
  outputs64.Point(in64_.data(), out64_.data());
  EventList none;
  testhost::EventRecorder recorder;
  clap::Process mixed = inputs32.Block(kFrames, none.List(), recorder.List());
  mixed.audio_outputs = outputs64.outputs.data();
  audit::Arm();
  for (int b = 0; b < 5; ++b) {
    In().Process(in64_.data(), in_place.data(), kFrames);
    In().ProcessRaw(mixed);
  }
  EXPECT_QUIET(audit::Disarm(), "staged blocks");
}

// The host's main thread loads one factory preset after another while the audio
// thread runs blocks: the audio thread never waits for the loads, nor allocates
// for them. (The two meet only in atomics: no lock is held across a block.)
TEST_P(ClapAudit, PresetLoadsWhileProcessingAreQuiet) {
  const std::vector<std::string> keys = testhost::LoadKeysOf(Module(), Id());
  ASSERT_FALSE(keys.empty());
  std::atomic<bool> armed{false}, stop{false};
  std::atomic<int> blocks{0};
  audit::Tally tally;
  std::thread audio([&] {
    audit::Arm();
    armed.store(true);
    while (!stop.load()) {
      In().Process(in32_.data(), out32_.data(), 256);
      blocks.fetch_add(1);
    }
    tally = audit::Disarm();
  });
  while (!armed.load()) std::this_thread::yield();
  int loads = 0;
  for (int round = 0; round < 200; ++round) {
    for (const std::string& key : keys) loads += In().LoadPreset(key.c_str()) ? 1 : 0;
  }
  // Some blocks see the loads' last values, whatever the scheduler did.
  const int seen = blocks.load();
  while (blocks.load() < seen + 3) std::this_thread::yield();
  stop.store(true);
  audio.join();
  EXPECT_EQ(loads, 200 * static_cast<int>(keys.size()));
  EXPECT_QUIET(tally, "blocks during preset loads (" << blocks.load() << " blocks)");
}

CLAP_FOR_EVERY_PLUGIN(ClapAudit);

}  // namespace
}  // namespace clap_test
