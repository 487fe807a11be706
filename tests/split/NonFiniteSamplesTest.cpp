/*
 * Checks that NaN and infinities in interleaved chunks become 0.0 and are counted, while other
 * samples stay. One tally runs through the chunks of a file.
 */
#include "tools/brindle-split/NonFiniteSamples.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace split {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SilenceNonFinite, ReplacesNaNAndInfinitiesAndKeepsTheRest) {
  // Three frames of two channels, then another chunk of the same file.
  std::vector<double> chunk = {0.5, -0.25, kNaN, 1e300, -kInf, -0.0};
  NonFiniteTally tally;
  // The chunk begins at frame 100. The NaN at index 2 is channel 0 of the second frame, hence 101
  // below.
  SilenceNonFinite(chunk.data(), 3, 2, 100, tally);
  EXPECT_EQ(chunk, (std::vector<double>{0.5, -0.25, 0.0, 1e300, 0.0, -0.0}));
  EXPECT_EQ(tally.count, 2);
  EXPECT_EQ(tally.first_frame, 101);
  EXPECT_EQ(tally.first_channel, 0);

  std::vector<double> next = {0.1, kInf};
  SilenceNonFinite(next.data(), 1, 2, 103, tally);
  EXPECT_EQ(next[1], 0.0);
  EXPECT_EQ(tally.count, 3);
  EXPECT_EQ(tally.first_frame, 101);  // the first stays the first
}

TEST(SilenceNonFinite, CleanInputIsUntouched) {
  // 4.9e-324 is the smallest denormal double and must not be flushed to zero.
  std::vector<double> chunk = {0.0, 1.0, -1.0, 4.9e-324};
  const std::vector<double> before = chunk;
  NonFiniteTally tally;
  SilenceNonFinite(chunk.data(), 4, 1, 0, tally);
  EXPECT_EQ(chunk, before);
  EXPECT_EQ(tally.count, 0);
  // -1 means none was found, as 0 is a valid frame.
  EXPECT_EQ(tally.first_frame, -1);
}

}  // namespace
}  // namespace split
