// The CLAP module's processing entries on an armed thread allocate nothing,
// release nothing and wait for nobody: plain blocks of both sample sizes, blocks
// cut into pieces by parameter events (time and threshold parameters, and the
// curve parameters that start a gain-table rebuild), bypass, and flush.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/audit/AudioThreadAudit.h"
#include "tests/clap/ClapFixture.h"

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

class ClapAudit : public ClapInstanceTest {
 protected:
  void SetUp() override {
    ClapInstanceTest::SetUp();
    std::mt19937 random(9);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (double& x : input_) x = noise(random);
    for (std::size_t k = 0; k < input_.size(); ++k) input32_[k] = static_cast<float>(input_[k]);
    // Warm-up outside the audit, then a settled gain table: a curve change must
    // start a rebuild, not restart a running one.
    Blocks(nullptr, 1);
    ASSERT_TRUE(testhost::WaitForBackgroundWork());
  }
  void Blocks(const EventList* events, int count, std::uint32_t frames = 4096) {
    for (int b = 0; b < count; ++b) {
      In().Process(input_.data(), out0_.data(), out1_.data(), frames, events);
      In().Process(input32_.data(), f0_.data(), f1_.data(), frames, events);
    }
  }
  std::vector<double> input_ = std::vector<double>(4096), out0_ = input_, out1_ = input_;
  std::vector<float> input32_ = std::vector<float>(4096), f0_ = input32_, f1_ = input32_;
};

TEST_F(ClapAudit, SeesAnAllocationMadeInsideTheModule) {
  audit::Arm();
  In().SaveState();
  EXPECT_GT(audit::Disarm().allocations, 0);
}

TEST_F(ClapAudit, SteadyProcessingIsQuiet) {
  audit::Arm();
  Blocks(nullptr, 100);
  EXPECT_QUIET(audit::Disarm(), "steady blocks");
}

TEST_F(ClapAudit, BlocksCutByEventsAreQuiet) {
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

}  // namespace
}  // namespace clap_test
