// The audio-thread audit over what only LV2 hosts do (the shared audit runs its
// cases over every format), for every plug-in of the bundle: runs far longer
// than the module's pieces (whatever block length the host announced), with an
// input buffer shared with an output, allocate nothing, release nothing, wait
// for nobody. The replaced C
// library calls live in tests/audit/AudioThreadAudit.cpp; the module resolves
// malloc, free and the locking calls to this executable's.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/audit/AudioThreadAudit.h"
#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2TestSignals.h"

namespace lv2test {
namespace {

#define EXPECT_QUIET(tally)                                              \
  do {                                                                   \
    EXPECT_EQ((tally).allocations, 0) << "allocations";                  \
    EXPECT_EQ((tally).releases, 0) << "releases";                        \
    EXPECT_EQ((tally).contended_locks, 0) << "waits on held locks";      \
    EXPECT_EQ((tally).waits, 0) << "blocking waits";                     \
  } while (0)

// One plug-in's buffers and the pointer arrays a host passes, all made before
// the audit.
struct Buffers {
  explicit Buffers(const Lv2PluginInfo& plugin) {
    for (size_t i = 0; i < plugin.audio_inputs.size(); ++i)
      channels.push_back(DrumsOverTone(20000, 48000, static_cast<unsigned>(3 + i)));
    for (size_t i = 0; i < plugin.audio_outputs.size(); ++i) channels.emplace_back(20000);
    for (size_t i = 0; i < channels.size(); ++i)
      (i < plugin.audio_inputs.size() ? inputs : outputs).push_back(channels[i].data());
    shared = outputs;
  }
  std::vector<std::vector<float>> channels;
  std::vector<float*> inputs, outputs, shared;
};

// Blocks of random lengths up to `largest`, with input 0's buffer shared with an
// output (each in turn) every third block.
void Blocks(Lv2Instance& instance, Buffers& buffers, std::mt19937& random, int count, int largest) {
  for (int b = 0; b < count; ++b) {
    const int frames = std::uniform_int_distribution<int>(1, largest)(random);
    std::copy(buffers.outputs.begin(), buffers.outputs.end(), buffers.shared.begin());
    if (b % 3 == 2) buffers.shared[static_cast<size_t>(b / 3) % buffers.shared.size()] = buffers.inputs[0];
    instance.Run(buffers.inputs.data(), buffers.shared.data(), static_cast<uint32_t>(frames));
  }
}

TEST(Lv2Audit, SeesAnAllocationMadeInsideTheModule) {
  // Straight into the module, past lilv: what is counted is the module's own.
  const LV2_Descriptor* descriptor = Lv2World::Built().Descriptor();
  ASSERT_NE(descriptor, nullptr) << Lv2World::Built().Error();
  audit::Arm();
  LV2_Handle handle = descriptor->instantiate(descriptor, 44100, "", nullptr);
  const audit::Tally tally = audit::Disarm();
  ASSERT_NE(handle, nullptr);
  descriptor->cleanup(handle);
  EXPECT_GT(tally.allocations, 0);
}

TEST(Lv2Audit, EveryPluginsRunsOfAnyLengthAllocateNothingAndWaitForNobody) {
  ASSERT_GE(Lv2World::Built().Plugins().size(), 1u);
  // Told nothing of the block lengths, and told lengths the runs go far beyond.
  const BlockAnnouncement announcements[] = {{}, {64, 64, false}, {0, 1024, false}};
  for (const Lv2PluginInfo& plugin : Lv2World::Built().Plugins()) {
    for (const BlockAnnouncement& announced : announcements) {
      SCOPED_TRACE(testing::Message() << plugin.uri << ", announced max " << announced.max << ", nominal "
                                      << announced.nominal);
      Lv2Instance instance(plugin, 48000, announced);
      ASSERT_TRUE(instance.Valid());
      std::mt19937 random(91);
      Buffers buffers(plugin);
      Blocks(instance, buffers, random, 4, 8192);  // warm-up, outside the audit
      audit::Arm();
      Blocks(instance, buffers, random, 300, 20000);
      const audit::Tally tally = audit::Disarm();
      EXPECT_QUIET(tally);
    }
  }
}

}  // namespace
}  // namespace lv2test
