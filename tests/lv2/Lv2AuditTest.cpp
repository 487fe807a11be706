// The audio-thread audit over what only LV2 hosts do (the shared audit runs its
// cases over every format): runs far longer than the module's pieces, with the
// input buffer shared with an output, allocate nothing, release nothing, wait
// for nobody. The replaced C
// library calls live in tests/audit/AudioThreadAudit.cpp; the module resolves
// malloc, free and the locking calls to this executable's.

#include <gtest/gtest.h>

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

class Lv2Audit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance.Valid());
    Blocks(4, 8192);  // warm-up, outside the audit
  }
  // Blocks of random lengths up to `largest`, with the input buffer shared with an
  // output every third block.
  void Blocks(int count, int largest) {
    for (int b = 0; b < count; ++b) {
      const int frames = std::uniform_int_distribution<int>(1, largest)(random);
      float* in = input.data();
      if (b % 3 == 2) {
        instance.Run(in, in, sustain.data(), static_cast<uint32_t>(frames));
      } else {
        instance.Run(in, transient.data(), sustain.data(), static_cast<uint32_t>(frames));
      }
    }
  }

  Lv2Instance instance{48000};
  std::mt19937 random{91};
  std::vector<float> input = DrumsOverTone(20000), transient = std::vector<float>(20000),
                     sustain = std::vector<float>(20000);
};

TEST_F(Lv2Audit, SeesAnAllocationMadeInsideTheModule) {
  // Straight into the module, past lilv: what is counted is the module's own.
  const LV2_Descriptor* descriptor = instance.Descriptor();
  audit::Arm();
  LV2_Handle handle = descriptor->instantiate(descriptor, 44100, "", nullptr);
  const audit::Tally tally = audit::Disarm();
  ASSERT_NE(handle, nullptr);
  descriptor->cleanup(handle);
  EXPECT_GT(tally.allocations, 0);
}

TEST_F(Lv2Audit, RunsOfAnyLengthAllocateNothingAndWaitForNobody) {
  audit::Arm();
  Blocks(300, 20000);
  const audit::Tally tally = audit::Disarm();
  EXPECT_QUIET(tally);
}

}  // namespace
}  // namespace lv2test
