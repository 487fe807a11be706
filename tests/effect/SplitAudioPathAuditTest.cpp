// The audio path of the split and the mix, counted by the audio-thread audit: after
// construction, blocks of any size (longer than announced too), setting changes,
// a gain table rebuild, ramps and cross-fades allocate nothing and wait for nobody.
#include <gtest/gtest.h>

#include <vector>

#include "BrindleFixture.h"
#include "effect/ShapeMix.h"
#include "effect/SplitGraph.h"
#include "tests/audit/AudioThreadAudit.h"

namespace brindle_test {
namespace {

TEST(SplitAudioPath, AllocatesNothingAndWaitsForNobody) {
  constexpr int kLargest = 2048;
  const std::vector<double> left = TestSignal(kLargest, 3), right = TestSignal(kLargest, 4);
  std::vector<std::vector<double>> parts(4, std::vector<double>(kLargest));
  std::vector<std::vector<double>> mixed(2, std::vector<double>(kLargest));
  for (int channels : {1, 2}) {
    SplitGraph graph(channels, 48000.0, 512);
    ShapeMix mix(channels, 48000.0);
    graph.SetSummaryEnabled(true);
    graph.WaitForGainTable();
    const double* x[] = {left.data(), right.data()};
    double* t[] = {parts[0].data(), parts[1].data()};
    double* s[] = {parts[2].data(), parts[3].data()};
    double* y[] = {mixed[0].data(), mixed[1].data()};
    int round = 0;
    audit::Arm();
    for (int frames : {512, 1, 100, kLargest, 37, 512, 300, kLargest}) {
      graph.SetAttack(5.0 + round);
      graph.SetThreshold(-40.0 + round);
      graph.SetLink(10.0 * round);
      if (round % 3 == 0) graph.SetSlope(2.0 + round);  // starts a rebuild
      mix.SetTransientGain(round % 2 == 0 ? 6.0 : -60.0);
      mix.SetListen(round % 3 == 1 ? Listen::kSustain : Listen::kMix);
      graph.Process(x, t, s, frames);
      mix.Process(x, t, s, y, frames);
      ++round;
    }
    const audit::Tally tally = audit::Disarm();
    EXPECT_EQ(tally.allocations, 0) << channels;
    EXPECT_EQ(tally.releases, 0) << channels;
    EXPECT_EQ(tally.contended_locks, 0) << channels;
    EXPECT_EQ(tally.waits, 0) << channels;
    graph.WaitForGainTable();
  }
}

}  // namespace
}  // namespace brindle_test
