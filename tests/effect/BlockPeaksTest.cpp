// The summary's passes against plain loops, for every length that takes a
// different mix of the four-lane, two-lane and one-at-a-time paths, with the
// extreme anywhere in the block and NaNs among the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effect/BlockPeaks.h"

namespace brindle_test {
namespace {

TEST(BlockPeaks, EveryLengthAndEveryPlaceOfTheExtremeGiveThePlainLoopsAnswer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int frames = 0; frames <= 21; ++frames) {
    for (int place = 0; place < std::max(frames, 1); ++place) {
      std::vector<double> x(static_cast<size_t>(frames) + 1);
      for (int k = 0; k < frames; ++k) x[k] = 0.1 * std::sin(1.7 * k) - 0.05;
      if (frames > 0) x[place] = place % 2 == 0 ? -0.9 : 0.8;  // the largest magnitude
      if (frames > 3) x[(place + 3) % frames] = nan;
      double peak = 0.0, largest = -1.0, low = 2.0, high = -2.0;
      for (int k = 0; k < frames; ++k) {
        if (std::isnan(x[k])) continue;
        peak = std::max(peak, std::fabs(x[k]));
        largest = std::max(largest, x[k]);
        low = std::min(low, x[k]);
        high = std::max(high, x[k]);
      }
      EXPECT_EQ(block_peaks::PeakOf(x.data(), frames, 0.0), peak) << frames << " " << place;
      EXPECT_EQ(block_peaks::MaximumOf(x.data(), frames, -1.0), largest) << frames << " " << place;
      double lo = 2.0, hi = -2.0;
      block_peaks::RangeOf(x.data(), frames, &lo, &hi);
      EXPECT_EQ(lo, low) << frames << " " << place;
      EXPECT_EQ(hi, high) << frames << " " << place;
    }
  }
  // The starting value stands when the block holds nothing larger.
  const double quiet[9] = {0.1, -0.2, 0.1, 0.0, 0.1, 0.1, -0.1, 0.2, 0.1};
  EXPECT_EQ(block_peaks::PeakOf(quiet, 9, 0.5), 0.5);
  EXPECT_EQ(block_peaks::MaximumOf(quiet, 9, 0.5), 0.5);
}

}  // namespace
}  // namespace brindle_test
