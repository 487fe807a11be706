/*
 * Checks that a waveform summary built from interleaved samples reports the same minima and maxima
 * as a direct scan of those samples. Seeded noise is fed to the summary in chunks, and the columns
 * it returns are compared with a scan over the frame ranges rounded out to whole buckets. Two
 * smaller tests cover merged buckets and a summary without frames.
 */
#include "tools/brindle-split/WaveformSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace split {
namespace {

// The unsigned seed wraps modulo 2^32, so a given seed yields the same values on each run. The
// shift leaves 24 bits, 0 to 16777215, and dividing by 2^23 before subtracting 1 maps them into
// [-1, 1).
std::vector<double> Noise(size_t count, uint32_t seed) {
  std::vector<double> values(count);
  for (double& v : values) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
  }
  return values;
}

// Min/max over all channels of frames [first, end).
MinMax Expected(const std::vector<double>& samples, int channels, int64_t first, int64_t end) {
  MinMax m;
  // Samples are interleaved: with 2 channels, frames [3, 5) are the values 6 to 9.
  for (int64_t i = first * channels; i < end * channels; ++i) m.Add(samples[static_cast<size_t>(i)]);
  return m;
}

struct SummaryCase {
  int64_t frames;
  int channels;
  size_t max_buckets;
  int columns;
  int64_t chunk;  // frames per Add call
};

class WaveformSummaryColumns : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(WaveformSummaryColumns, CoverExactlyTheirBuckets) {
  const SummaryCase& c = GetParam();
  const std::vector<double> samples = Noise(static_cast<size_t>(c.frames * c.channels), 7);
  WaveformSummary summary(c.max_buckets);
  for (int64_t start = 0; start < c.frames; start += c.chunk) {
    const int64_t count = std::min(c.chunk, c.frames - start);
    summary.Add(samples.data() + start * c.channels, count, c.channels);
  }
  ASSERT_EQ(summary.Frames(), c.frames);
  EXPECT_LE(summary.Buckets().size(), c.max_buckets);

  const std::vector<MinMax> columns = summary.Columns(c.columns);
  // There are never more columns than frames: 50 frames asked for 100 columns give 50.
  const int64_t count = std::min<int64_t>(c.columns, c.frames);
  ASSERT_EQ(static_cast<int64_t>(columns.size()), count);
  const int64_t per_bucket = summary.FramesPerBucket();
  for (int64_t col = 0; col < count; ++col) {
    // A column spans the buckets its frames fall into.
    const int64_t first = col * c.frames / count / per_bucket * per_bucket;
    // With 100000 frames, 10 columns and, say, 2048 frames per bucket, column 1 holds frames 10000
    // to 19999. They touch buckets 4 to 9, so the range widens to [8192, 20480) and shares bucket
    // 4 with column 0. The last bucket may be partly filled, hence the limit to the frame count.
    const int64_t end =
        std::min(c.frames, (((col + 1) * c.frames / count - 1) / per_bucket + 1) * per_bucket);
    const MinMax expected = Expected(samples, c.channels, first, end);
    EXPECT_EQ(columns[static_cast<size_t>(col)].minimum, expected.minimum) << col;
    EXPECT_EQ(columns[static_cast<size_t>(col)].maximum, expected.maximum) << col;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveformSummaryColumns,
                         ::testing::Values(SummaryCase{1000, 1, 16384, 100, 1000},
                                           SummaryCase{1000, 2, 16384, 100, 7},
                                           SummaryCase{50, 1, 16384, 100, 50},
                                           SummaryCase{100000, 2, 64, 10, 4096},
                                           SummaryCase{99991, 3, 16, 7, 333},
                                           SummaryCase{1, 1, 2, 1000, 1}));

TEST(WaveformSummary, MergingKeepsTheExtremes) {
  WaveformSummary summary(4);
  std::vector<double> samples(1000, 0.0);
  samples[123] = 0.9;
  samples[777] = -0.8;
  summary.Add(samples.data(), 1000, 1);
  EXPECT_LE(summary.Buckets().size(), 4u);
  // At most 4 buckets for 1000 frames means at least 250 frames in each.
  EXPECT_GE(summary.FramesPerBucket(), 250);
  EXPECT_DOUBLE_EQ(summary.Peak(), 0.9);
  MinMax all;
  for (const MinMax& column : summary.Columns(1)) all.Add(column);
  EXPECT_EQ(all.maximum, 0.9);
  EXPECT_EQ(all.minimum, -0.8);
}

TEST(WaveformSummary, EmptyHasNoColumns) {
  WaveformSummary summary;
  EXPECT_TRUE(summary.Columns(100).empty());
  EXPECT_EQ(summary.Peak(), 0.0);
  // A null pointer goes with a count of zero, and the frame count must stay at 0.
  summary.Add(nullptr, 0, 2);
  EXPECT_EQ(summary.Frames(), 0);
}

}  // namespace
}  // namespace split
