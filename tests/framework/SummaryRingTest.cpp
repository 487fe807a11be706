// The audio thread's hand-over of block records to the interface thread: in order,
// the oldest dropped and counted when the reader falls behind, a reader that was
// away skipping what it missed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/plug/SummaryRing.h"

namespace plug::testing {
namespace {

// Not a multiple of eight bytes: the last word is partly the record's.
struct Record {
  std::uint64_t n;
  float peak;
  std::int32_t frames;
  std::uint16_t tail;
};

std::vector<std::uint64_t> DrainAll(SummaryRing<Record>& ring) {
  std::vector<std::uint64_t> taken;
  ring.Drain([&](const Record& r) {
    EXPECT_EQ(r.frames, static_cast<std::int32_t>(r.n % 512)) << r.n;
    EXPECT_FLOAT_EQ(r.peak, static_cast<float>(r.n) * 0.5f) << r.n;
    EXPECT_EQ(r.tail, static_cast<std::uint16_t>(r.n * 7)) << r.n;
    taken.push_back(r.n);
  });
  return taken;
}

void PushNumbered(SummaryRing<Record>& ring, std::uint64_t from, std::uint64_t to) {
  for (std::uint64_t n = from; n < to; ++n)
    ring.Push({n, static_cast<float>(n) * 0.5f, static_cast<std::int32_t>(n % 512),
               static_cast<std::uint16_t>(n * 7)});
}

std::vector<std::uint64_t> Range(std::uint64_t from, std::uint64_t to) {
  std::vector<std::uint64_t> numbers;
  for (std::uint64_t n = from; n < to; ++n) numbers.push_back(n);
  return numbers;
}

TEST(SummaryRing, CapacityIsAPowerOfTwoOfAtLeastTwo) {
  for (const auto& [asked, made] : {std::pair{-3, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}})
    EXPECT_EQ(SummaryRing<Record>(asked).Capacity(), made) << asked;
}

TEST(SummaryRing, TheReaderTakesWhatIsNewInOrderAndNothingTwice) {
  SummaryRing<Record> ring(8);
  EXPECT_TRUE(DrainAll(ring).empty());
  PushNumbered(ring, 0, 5);
  EXPECT_EQ(DrainAll(ring), Range(0, 5));
  EXPECT_TRUE(DrainAll(ring).empty());
  // Round the end of the slots more than once.
  for (std::uint64_t from = 5; from < 40; from += 7) {
    PushNumbered(ring, from, from + 7);
    EXPECT_EQ(DrainAll(ring), Range(from, from + 7));
  }
  EXPECT_EQ(ring.Dropped(), 0u);
  EXPECT_EQ(ring.Published(), 40u);
}

TEST(SummaryRing, AWriterFarAheadOverwritesTheOldestAndTheReaderCountsThem) {
  struct Case {
    std::uint64_t pushed;
    std::uint64_t dropped;
  };
  for (const Case& c : {Case{8, 0}, Case{9, 1}, Case{13, 5}, Case{1000, 992}}) {
    SummaryRing<Record> ring(8);
    PushNumbered(ring, 0, c.pushed);
    EXPECT_EQ(DrainAll(ring), Range(c.pushed - 8, c.pushed)) << c.pushed;
    EXPECT_EQ(ring.Dropped(), c.dropped) << c.pushed;
    // Then back in step.
    PushNumbered(ring, c.pushed, c.pushed + 3);
    EXPECT_EQ(DrainAll(ring), Range(c.pushed, c.pushed + 3));
    EXPECT_EQ(ring.Dropped(), c.dropped);
  }
}

TEST(SummaryRing, AReaderThatWasAwaySkipsWhatItMissedWithoutCountingItLost) {
  SummaryRing<Record> ring(8);
  PushNumbered(ring, 0, 20);
  ring.SkipToNewest();
  EXPECT_TRUE(DrainAll(ring).empty());
  PushNumbered(ring, 20, 22);
  EXPECT_EQ(DrainAll(ring), Range(20, 22));
  EXPECT_EQ(ring.Dropped(), 0u);
}

}  // namespace
}  // namespace plug::testing
