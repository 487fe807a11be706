/*
 * Checks the workers that call a function once per channel in each round. They must keep a channel
 * on one thread, run on the caller when there is a single thread, and hand on an exception only
 * after the round is complete.
 */
#include "tools/brindle-split/ChannelWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace split {
namespace {

TEST(ChannelWorkers, RunsEveryChannelOncePerRoundAlwaysOnTheSameThread) {
  // In {5, 2} two threads share five channels; in {3, 8} the threads are capped at three.
  for (const auto& [channels, threads] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {5, 2}, {3, 8}}) {
    ChannelWorkers workers(channels, threads);
    EXPECT_EQ(workers.ThreadCount(), std::min(channels, threads));
    std::vector<std::thread::id> owner(static_cast<size_t>(channels));
    std::vector<int> runs(static_cast<size_t>(channels), 0);
    for (int round = 0; round < 50; ++round) {
      workers.Run([&](int channel) {
        const size_t c = static_cast<size_t>(channel);
        // The first round records the owner and later rounds compare with it. Each channel touches
        // only its own elements, so no lock is needed.
        if (round == 0) owner[c] = std::this_thread::get_id();
        EXPECT_EQ(owner[c], std::this_thread::get_id());
        ++runs[c];
      });
    }
    for (int r : runs) EXPECT_EQ(r, 50);
  }
}

TEST(ChannelWorkers, OneThreadRunsOnTheCaller) {
  ChannelWorkers workers(3, 1);
  const std::thread::id caller = std::this_thread::get_id();
  workers.Run([&](int) { EXPECT_EQ(std::this_thread::get_id(), caller); });
}

TEST(ChannelWorkers, PassesOnAFailureAfterAllChannelsFinished) {
  ChannelWorkers workers(4, 4);
  std::atomic<int> finished{0};
  EXPECT_THROW(workers.Run([&](int channel) {
                 // Counted before the throw, so the failing channel is included in the 4.
                 ++finished;
                 if (channel == 2) throw std::runtime_error("channel 2");
               }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 4);
  // And keeps working afterwards.
  finished = 0;
  workers.Run([&](int) { ++finished; });
  EXPECT_EQ(finished.load(), 4);
}

}  // namespace
}  // namespace split
