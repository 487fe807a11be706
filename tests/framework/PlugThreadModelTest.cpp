// Parameter changes while processing is on reach the effect on the audio thread at
// the next block start, once per parameter with its last value; plain-value
// changes; and bypass, which passes the input through without running the effect.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "tests/framework/FakePlug.h"

namespace plug::testing {
namespace {

// Checks when a change made from outside reaches the effect. With processing on, setters and
// restores update the readable value at once but leave the notification waiting until Process runs
// a block or the plug is deactivated; with processing off it comes immediately. Tests therefore
// clear the notified list after activation and between steps, so that each comparison sees one
// hand-over only.
class ThreadModel : public ::testing::Test {
 protected:
  void Process(int frames = 16) {
    std::vector<double> in(frames, 0.5), out0(frames), out1(frames);
    double* ins[] = {in.data()};
    double* outs[] = {out0.data(), out1.data()};
    plug.ProcessDouble(ins, outs, frames);
  }
  FakePlug plug;
};

TEST_F(ThreadModel, ChangesWhileProcessingReachTheEffectAtTheNextBlockOncePerParameter) {
  plug.ActivateFromHost(true);
  plug.notified.clear();
  plug.SetParameterFromHost(2, 0.1);
  plug.SetParameterFromHost(2, 0.9);
  EXPECT_TRUE(plug.SetParameterPlain(0, 0.3));
  EXPECT_TRUE(plug.SetParameterFromText(4, "0.7"));
  StateChunk state;
  ASSERT_TRUE(plug.SerializeParams(state));
  EXPECT_TRUE(plug.notified.empty()) << "nothing reaches the effect between blocks";
  EXPECT_DOUBLE_EQ(plug.ParameterAt(2)->CurrentValue(), 0.9) << "values are readable at once";

  Process();
  // The order is by parameter index, not by time of change: 2 was set first, and twice, yet 0
  // comes before it.
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 2, 4}));
  plug.notified.clear();
  Process();
  EXPECT_TRUE(plug.notified.empty());

  // A restored state: every parameter, at the next block.
  EXPECT_GT(plug.UnserializeParams(state, 0), 0);
  EXPECT_TRUE(plug.notified.empty());
  // The state was saved from these same live values, so a restore notifies all eight parameters
  // even where no value differs.
  Process();
  EXPECT_EQ(plug.notified.size(), 8u);

  // Deactivation hands over what is still waiting.
  plug.notified.clear();
  plug.SetParameterFromHost(5, 0.2);
  plug.ActivateFromHost(false);
  EXPECT_EQ(plug.notified, (std::vector<int>{5}));
  plug.SetParameterFromHost(5, 0.3);
  EXPECT_EQ(plug.notified, (std::vector<int>{5, 5})) << "processing off: at once";
}

TEST_F(ThreadModel, APresetSwitchOnTheAudioThreadWaitsForTheNextBlockWhileTheStateIsBusy) {
  plug.ActivateFromHost(true);
  std::atomic<bool> held{false}, release{false};
  std::thread ui([&] {
    PluginLockGuard state(plug.StateLock());
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  // False here means postponed, not refused: the request is kept and the next block carries it
  // out.
  EXPECT_FALSE(plug.SelectPresetFromAudioThread(1)) << "never waits for the state lock";
  EXPECT_EQ(plug.CurrentPresetIndex(), 0);
  release = true;
  // The thread gives up the lock as it ends, so joining before Process ensures that the block
  // finds the lock free.
  ui.join();
  Process();
  EXPECT_EQ(plug.CurrentPresetIndex(), 1);
}

TEST_F(ThreadModel, PlainValuesAreClampedIntoTheRangeAndNaNOrUnknownIndexesRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int index;
    double plain;
    bool accepted;
    double stored;
  } cases[] = {
      {0, 0.3, true, 0.3}, {1, 0.1, true, 0.25}, {7, -5.0, true, -4.0}, {7, 2.0, true, 0.0},
      {3, nan, false, 0.5}, {9, 0.3, false, 0.0}, {-1, 0.3, false, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plug.SetParameterPlain(c.index, c.plain), c.accepted) << c.index << " " << c.plain;
    // Indexes 9 and -1 have no parameter, so the stored value in their rows is never compared.
    if (const PlugParameter* parameter = plug.ParameterAt(c.index)) {
      EXPECT_DOUBLE_EQ(parameter->CurrentValue(), c.stored) << c.index << " " << c.plain;
    }
  }
}

TEST_F(ThreadModel, BypassPassesTheInputThroughWithoutRunningTheEffect) {
  plug.SetBypassed(true);
  EXPECT_TRUE(plug.Bypassed());
  // The outputs start at 9.0 so that the zeros expected in the second one must have been written.
  std::vector<double> in{0.25, -0.5, 1.0}, out0(3, 9.0), out1(3, 9.0);
  double* ins[] = {in.data()};
  double* outs[] = {out0.data(), out1.data()};
  plug.ProcessDouble(ins, outs, 3);
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, (std::vector<double>{0.0, 0.0, 0.0})) << "an output without its input is silent";

  std::vector<float> fin{0.25f, -0.5f}, f0{1.0f, 1.0f}, f1{2.0f, 2.0f};
  float* fins[] = {fin.data()};
  float* fouts[] = {f0.data(), f1.data()};
  // Accumulating adds the input to what the output holds: 1.0 + 0.25 = 1.25 and 1.0 - 0.5 = 0.5.
  plug.ProcessFloat(fins, fouts, 2, /*accumulate=*/true);
  EXPECT_EQ(f0, (std::vector<float>{1.25f, 0.5f}));
  EXPECT_EQ(f1, (std::vector<float>{2.0f, 2.0f})) << "accumulating adds nothing without an input";
  EXPECT_TRUE(plug.pieces.empty());

  plug.SetBypassed(false);
  plug.ProcessDouble(ins, outs, 3);
  // The fake effect's second output is twice the input, so 0.25 gives 0.5, where bypass left
  // silence.
  EXPECT_EQ(out1, (std::vector<double>{0.5, -1.0, 2.0}));
  EXPECT_EQ(plug.pieces, (std::vector<int>{3}));
}

}  // namespace
}  // namespace plug::testing
