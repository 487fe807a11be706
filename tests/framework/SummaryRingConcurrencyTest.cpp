// A writer pushing as fast as it can against a reader draining at its own pace:
// every record the reader takes is whole and newer than the one before, and
// what it took and what it counted lost add up to what was pushed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "framework/plug/SummaryRing.h"

namespace plug::testing {
namespace {

// Every word derived from `n`: a record mixed from two pushes shows.
struct Record {
  std::uint64_t n;
  std::uint64_t words[6];
};

Record Numbered(std::uint64_t n) {
  Record r{n, {}};
  for (int w = 0; w < 6; ++w) r.words[w] = n * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(w);
  return r;
}

TEST(SummaryRingConcurrency, RecordsArriveWholeInOrderAndTakenPlusDroppedIsPushed) {
  constexpr std::uint64_t kPushes = 400000;
  for (const int capacity : {4, 256}) {
    SummaryRing<Record> ring(capacity);
    std::atomic<bool> done{false};
    // Paced somewhat like blocks (a short spin after every third push), so that
    // the reader keeps up at times and falls behind at others.
    std::thread writer([&] {
      for (std::uint64_t n = 0; n < kPushes; ++n) {
        ring.Push(Numbered(n));
        if (n % 3 != 0) continue;
        const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(500);
        while (std::chrono::steady_clock::now() < until) {
        }
      }
      done.store(true, std::memory_order_release);
    });
    std::uint64_t taken = 0, torn = 0, out_of_order = 0;
    std::int64_t last = -1;
    auto take = [&](const Record& r) {
      const Record expected = Numbered(r.n);
      for (int w = 0; w < 6; ++w) torn += r.words[w] != expected.words[w];
      out_of_order += static_cast<std::int64_t>(r.n) <= last;
      last = static_cast<std::int64_t>(r.n);
      ++taken;
    };
    for (int round = 1; !done.load(std::memory_order_acquire); ++round) {
      ring.Drain(take);
      // Away now and then, as a busy interface thread is.
      if (round % 1000 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    writer.join();
    ring.Drain(take);
    EXPECT_EQ(torn, 0u) << capacity;
    EXPECT_EQ(out_of_order, 0u) << capacity;
    EXPECT_EQ(last, static_cast<std::int64_t>(kPushes - 1)) << "the newest is always there";
    EXPECT_EQ(taken + ring.Dropped(), kPushes) << capacity;
    EXPECT_GT(taken, 0u) << capacity;
    if (capacity == 4) {
      EXPECT_GT(ring.Dropped(), 0u) << "the reader fell behind at times";
    }
  }
}

}  // namespace
}  // namespace plug::testing
