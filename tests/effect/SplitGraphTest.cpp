// The split of one or two channels against the mono effect, and its detector link.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "BrindleFixture.h"
#include "effect/SplitGraph.h"

namespace brindle_test {
namespace {

using Signal = std::vector<double>;

// Until the effect takes its table's shape from SplitSettings.h, the two must agree.
static_assert(kSplitGainTableSize == Brindle::kGainTableSize);
// The gain for a level is picked by size and precision together, so a difference in either would
// let the bit comparisons below fail on rounding alone.
static_assert(kSplitGainTablePrecision == Brindle::kGainTablePrecision);

// Configure turns the position in `values` into the parameter, so reordering the numbers silently
// assigns them to other settings.
struct SettingsRow {
  double rate;
  std::array<double, kBrindleParameterCount> values;  // in parameter index order
};

// Defaults, both ends of every range, and odd values at a rate that is not an integer
// (the filters run at 44100 Hz, the setters compute with 44100.5).
const SettingsRow kSettingsTable[] = {
    {44100.0, {10, 10, 10, 10, 100, -30, 2, -2}},
    {48000.0, {0, 1, 0.1, 100, 0.1, -60, 10, -4}},
    {96000.0, {100, 100, 100, 1, 50, -20, 1, 0}},
    {44100.5, {3.7, 25, 42, 60, 12.5, -41.3, 3.3, -1.1}},
};

// Stricter than ==: memcmp tells 0.0 from -0.0, and it accepts a NaN that has the same bits, which
// == would reject. The unlinked test needs that, since its right channel holds a NaN. The sizes
// are compared first because memcmp reads a.size() doubles from both.
bool SameBits(const Signal& a, const Signal& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Waits for the gain table after the last setting, so that the blocks that follow do not depend on
// how far a background rebuild has got. The link is not in the row; a test that needs a certain
// link sets it after this call.
void Configure(SplitGraph& graph, const SettingsRow& row) {
  for (int i = 0; i < kBrindleParameterCount; ++i) graph.Set(static_cast<BrindleParameter>(i), row.values[i]);
  graph.WaitForGainTable();
}

// Indexed by channel first, then by frame.
struct Split {
  std::vector<Signal> transient, sustain;
};

// Channel c of `inputs` through `graph` in blocks of `block` frames.
Split SplitThrough(SplitGraph& graph, const std::vector<Signal>& inputs, int block) {
  // The first channel sets the length for both, so a second one must be at least as long.
  const size_t frames = inputs[0].size();
  Split out{std::vector<Signal>(inputs.size(), Signal(frames)), std::vector<Signal>(inputs.size(), Signal(frames))};
  for (size_t start = 0; start < frames; start += static_cast<size_t>(block)) {
    // The last block takes what is left: 20000 frames in blocks of 512 are 39 full blocks and one
    // of 32.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), frames - start));
    // With one input the second pointers stay null, so the graph must have been built for as many
    // channels as there are inputs.
    std::array<const double*, 2> x{};
    std::array<double*, 2> t{}, s{};
    for (size_t c = 0; c < inputs.size(); ++c) {
      x[c] = inputs[c].data() + start;
      t[c] = out.transient[c].data() + start;
      s[c] = out.sustain[c].data() + start;
    }
    graph.Process(x.data(), t.data(), s.data(), n);
  }
  return out;
}

// Builds a new graph on each call, so its envelopes start from rest and nothing carries over from
// an earlier run.
Split RunMono(const SettingsRow& row, const Signal& input, int block) {
  SplitGraph graph(1, row.rate, block);
  Configure(graph, row);
  return SplitThrough(graph, {input}, block);
}

// The same signal goes through the effect in a headless host and through a one-channel graph, and
// the outputs must match to the bit for each row and blocking. The effect is reused between
// blockings, the graph is built anew.
TEST(SplitGraph, OneChannelIsTheMonoEffectBitForBit) {
  const Signal input = TestSignal(20000);
  // {block, largest block announced}: the last runs each block as pieces.
  const std::array<int, 2> blockings[] = {{1, 1}, {7, 7}, {64, 64}, {512, 512}, {4096, 4096}, {4096, 300}};
  for (const SettingsRow& row : kSettingsTable) {
    plug::HeadlessHost host(std::make_unique<Brindle>());
    Brindle& effect = *host.As<Brindle>();
    host.SetSampleRate(row.rate);
    // The graph gets the values read back from the effect rather than those of the row, so that a
    // value the effect stores with a small change does not show up as a difference in the split.
    SettingsRow applied = row;
    for (int i = 0; i < kBrindleParameterCount; ++i) {
      ASSERT_TRUE(effect.SetParameterPlain(i, row.values[i]));
      applied.values[i] = effect.ParameterAt(i)->CurrentValue();
    }
    // The settings were made above, so one wait serves the blockings that follow; without it the
    // first of them could run while the table is still being rebuilt.
    effect.WaitForGainTable();
    for (const auto& [block, largest] : blockings) {
      SCOPED_TRACE(testing::Message() << "rate " << row.rate << ", block " << block << " of " << largest);
      host.SetSampleRate(row.rate);  // restarts the envelopes
      Signal transient(input.size()), sustain(input.size());
      for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - start));
        host.Process(input.data() + start, transient.data() + start, sustain.data() + start, n);
      }
      SplitGraph graph(1, row.rate, largest);
      Configure(graph, applied);
      const Split split = SplitThrough(graph, {input}, block);
      EXPECT_TRUE(SameBits(split.transient[0], transient));
      EXPECT_TRUE(SameBits(split.sustain[0], sustain));
    }
  }
}

// With no link, a stereo graph must give what two separate mono graphs give, bit for bit.
TEST(SplitGraph, UnlinkedChannelsAreEachTheMonoSplit) {
  Signal left = TestSignal(12000, 7), right = TestSignal(12000, 11);
  // A different seed and level make the channels unequal, so swapped or mixed detectors would
  // change the bits.
  for (double& x : right) x *= 0.6;
  right[9000] = std::numeric_limits<double>::quiet_NaN();  // stays in its own channel
  for (const SettingsRow& row : {kSettingsTable[0], kSettingsTable[3]}) {
    for (int block : {1, 64, 512}) {
      SCOPED_TRACE(testing::Message() << "rate " << row.rate << ", block " << block);
      SplitGraph stereo(2, row.rate, block);
      Configure(stereo, row);
      // Must come after the construction and before the first block, or the start of the signal
      // would be split with another link.
      stereo.SetLink(0.0);
      const Split both = SplitThrough(stereo, {left, right}, block);
      const Split mono_left = RunMono(row, left, block), mono_right = RunMono(row, right, block);
      EXPECT_TRUE(SameBits(both.transient[0], mono_left.transient[0]));
      EXPECT_TRUE(SameBits(both.sustain[0], mono_left.sustain[0]));
      EXPECT_TRUE(SameBits(both.transient[1], mono_right.transient[0]));
      EXPECT_TRUE(SameBits(both.sustain[1], mono_right.sustain[0]));
    }
  }
}

// Hits in the left channel only, a steady tone in the right.
struct OneSidedHits : ::testing::Test {
  static constexpr int kBlock = 256;
  OneSidedHits() : left(TestSignal(kFrames, 5)), right(kFrames) {
    for (int k = 0; k < kFrames; ++k) right[static_cast<size_t>(k)] = 0.2 * std::sin(2.0 * M_PI * 330.0 * k / 44100.0);
  }
  // 0.3 s at 44100 Hz. The loops that take only full blocks leave the end out: 51 blocks of 256
  // cover 13056 frames and skip 174.
  static constexpr int kFrames = 13230;
  Signal left, right;
};

// Compares the gains themselves, not the outputs, because the two channels carry different
// signals. Gains() is read right after Process and describes the block just processed.
TEST_F(OneSidedHits, FullLinkGivesBothChannelsTheSameGains) {
  SplitGraph graph(2, 44100.0, kBlock);
  Configure(graph, kSettingsTable[0]);
  graph.SetLink(100.0);
  // Starts at 1.0 and follows the right channel. Equal gains alone would also pass if both stayed
  // at 1, so the test needs to see them drop.
  double lowest = 1.0;
  Signal transient[2] = {Signal(kBlock), Signal(kBlock)}, sustain[2] = {Signal(kBlock), Signal(kBlock)};
  for (int start = 0; start + kBlock <= kFrames; start += kBlock) {
    const double* x[] = {left.data() + start, right.data() + start};
    double* t[] = {transient[0].data(), transient[1].data()};
    double* s[] = {sustain[0].data(), sustain[1].data()};
    graph.Process(x, t, s, kBlock);
    ASSERT_EQ(std::memcmp(graph.Gains(0), graph.Gains(1), kBlock * sizeof(double)), 0) << start;
    lowest = std::min(lowest, *std::min_element(graph.Gains(1), graph.Gains(1) + kBlock));
  }
  EXPECT_LT(lowest, 0.5);  // the left hits did pull the right channel's gain down
}

TEST_F(OneSidedHits, PartialLinkLiesBetween) {
  // The steady channel takes more of the other's hits the stronger the link, the hit
  // channel less of its own.
  std::array<double, 2> energy[3];
  const double links[] = {0.0, 50.0, 100.0};
  for (int i = 0; i < 3; ++i) {
    // A new graph for each link, so that the three runs start from the same envelopes and differ
    // in the link alone.
    SplitGraph graph(2, 44100.0, kBlock);
    Configure(graph, kSettingsTable[0]);
    graph.SetLink(links[i]);
    const Split split = SplitThrough(graph, {left, right}, kBlock);
    for (size_t c = 0; c < 2; ++c) {
      energy[i][c] = 0.0;
      // The sum of squares of the transient part measures how much of the channel was taken as
      // hits; the comparisons at the end order these sums by link.
      for (double t : split.transient[c]) energy[i][c] += t * t;
    }
    for (size_t c = 0; c < 2; ++c) {
      const Signal& x = c == 0 ? left : right;
      for (size_t k = 0; k < x.size(); ++k) {
        // (1 - g) x + g x, each product rounded once and the sum once, as in mono.
        ASSERT_NEAR(split.transient[c][k] + split.sustain[c][k], x[k], 4e-16 * std::max(1.0, std::fabs(x[k])));
      }
    }
  }
  EXPECT_LT(energy[0][1], energy[1][1]);
  EXPECT_LT(energy[1][1], energy[2][1]);
  EXPECT_GT(energy[0][0], energy[1][0]);
  EXPECT_GT(energy[1][0], energy[2][0]);
}

// One graph is told of 1000 frames, the other of only 96, so the second gets blocks far longer
// than announced: 1000 is ten times 96 and 40 more. Its output must not change, and its summary
// must cover the whole call rather than the last stretch.
TEST_F(OneSidedHits, LongBlocksInPlaceGiveTheSameSplitAndItsSummary) {
  constexpr int kLong = 1000;
  SplitGraph whole(2, 44100.0, kLong), pieces(2, 44100.0, 96);
  for (SplitGraph* graph : {&whole, &pieces}) {
    // Only the values of this row are used; both graphs run at 44100 Hz, not at the row's 44100.5.
    Configure(*graph, kSettingsTable[3]);
    graph->SetLink(30.0);
  }
  pieces.SetSummaryEnabled(true);
  // Indexed as [channel][part], with part 0 the transient and part 1 the sustain.
  Signal expected[2][2] = {{Signal(kLong), Signal(kLong)}, {Signal(kLong), Signal(kLong)}};
  for (int start = 0; start + kLong <= kFrames; start += kLong) {
    const double* x[] = {left.data() + start, right.data() + start};
    double* t[] = {expected[0][0].data(), expected[1][0].data()};
    double* s[] = {expected[0][1].data(), expected[1][1].data()};
    whole.Process(x, t, s, kLong);
    // The transient part written over the input itself.
    Signal shared[2] = {Signal(x[0], x[0] + kLong), Signal(x[1], x[1] + kLong)};
    Signal sustain[2] = {Signal(kLong), Signal(kLong)};
    // Input and transient output are the same buffers here, so after the call `shared` holds the
    // transient part and the input survives only behind `x`.
    const double* in[] = {shared[0].data(), shared[1].data()};
    double* out_t[] = {shared[0].data(), shared[1].data()};
    double* out_s[] = {sustain[0].data(), sustain[1].data()};
    pieces.Process(in, out_t, out_s, kLong);
    const SplitSummary& summary = pieces.LastSummary();
    EXPECT_EQ(summary.frames, kLong);
    for (int c = 0; c < 2; ++c) {
      ASSERT_TRUE(SameBits(shared[c], expected[c][0])) << start;
      ASSERT_TRUE(SameBits(sustain[c], expected[c][1])) << start;
      const auto peak = [](const double* a) {
        double p = 0.0;
        for (int k = 0; k < kLong; ++k) p = std::max(p, std::fabs(a[k]));
        return p;
      };
      const SplitChannelSummary& channel = summary.channels[static_cast<size_t>(c)];
      // Compared with the untouched input: the peak has to be taken before the transient part
      // overwrites the samples.
      EXPECT_EQ(channel.input_peak, peak(x[c]));
      EXPECT_EQ(channel.transient_peak, peak(expected[c][0].data()));
      EXPECT_EQ(channel.sustain_peak, peak(expected[c][1].data()));
      // The range comes from the graph that was announced the full length, whose Gains() are read
      // here for the whole block.
      const auto [low, high] = std::minmax_element(whole.Gains(c), whole.Gains(c) + kLong);
      EXPECT_EQ(channel.gain_min, *low);
      EXPECT_EQ(channel.gain_max, *high);
    }
  }
}

// Out-of-range values move to the nearest limit. NaN has no nearest limit, so the slope takes its
// default instead. A channel count or a sample rate that cannot work is refused with an exception
// rather than clamped.
TEST(SplitGraph, SettingsAreClampedIntoTheParameterRanges) {
  SplitGraph graph(2, 44100.0, 64);
  graph.SetAttack(0.0);
  graph.SetThreshold(-100.0);
  graph.SetSlope(std::nan(""));
  graph.SetLink(250.0);
  EXPECT_EQ(graph.Settings().attack_ms, kBrindleParameters[kAttack].minimum);
  EXPECT_EQ(graph.Settings().threshold_db, kBrindleParameters[kThreshold].minimum);
  EXPECT_EQ(graph.Settings().slope, kBrindleParameters[kSlope].default_value);
  EXPECT_EQ(graph.LinkPercent(), 100.0);
  EXPECT_THROW(SplitGraph(3, 44100.0, 64), std::invalid_argument);
  EXPECT_THROW(graph.Reset(0.0, 64), std::invalid_argument);
}

}  // namespace
}  // namespace brindle_test
