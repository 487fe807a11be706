// What every plug-in of the family hands its display and its meters: one summary
// per block, placed in the stream, with the block's peaks (the input's even when
// an output is written over it), and meters that show a burst and then fall at
// their stated rate. No editor is involved: the feed runs without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effect/BrindleDescription.h"
#include "effect/BrindleMeters.h"
#include "effect/DisplayFeed.h"
#include "framework/plug/ModuleContents.h"
#include "tests/hosts/HostedEffect.h"
#include "host/headless/HeadlessHost.h"

namespace brindle_test {
namespace {

// Runs each plug-in the module lists through a headless host and checks what its display feed
// publishes and what its meters read. The fixture opens the plug-in and registers as a watcher,
// since unwatched blocks are only counted. Run then pushes synthetic blocks through the host,
// Drain empties the ring of summaries and Meters reads levels the way a host does. Tests that
// compare records drain first, so that only their own blocks are left, and they work from the
// running sample count because it is not reset between steps.
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kBurst = 0.5;

// The parameter is a plug-in description, so every TEST_P below runs once per plug-in. The host
// owns the effect and `feed` only points into it, so `feed` is valid just as long as `host` is.
class Feed : public ::testing::TestWithParam<const plug::PluginDescription*> {
 protected:
  Feed() : host(plug::CreateEffect(*GetParam())) {
    host.SetSampleRate(kRate);
    host.SetBlockSize(512);
    Plug().WaitForBackgroundWork();
    // A cast to a reference throws std::bad_cast if a plug-in does not implement FeedsDisplay, so
    // such a plug-in fails here and not through a null pointer later.
    feed = &dynamic_cast<FeedsDisplay&>(Plug()).Feed();
    feed->AddWatcher();
  }
  // Runs before the members are destroyed, so the feed still exists. A test that removes the
  // watcher itself has to add it back to keep the count balanced.
  ~Feed() override { feed->RemoveWatcher(); }
  plug::IPlugBase& Plug() { return host.Plug(); }
  int Inputs() const { return plug::ChannelCount(GetParam()->inputs); }
  // Told from the meter count: a splitter has three meters per input and a shaper four. In stereo,
  // 6 is not above 6, but 8 is.
  bool Shaper() const { return GetParam()->meters.size() > 3 * Inputs(); }

  // `blocks` blocks; channel 0 carries a decaying tone burst at `level` from the
  // first sample, the others silence. With `in_place` the first output is the
  // input's array.
  void Run(int blocks, double level, bool in_place = false) {
    const int outputs = Plug().OutputChannelCount();
    for (int b = 0; b < blocks; ++b) {
      std::vector<std::vector<double>> in(static_cast<size_t>(Inputs()), std::vector<double>(kBlock));
      std::vector<std::vector<double>> out(static_cast<size_t>(outputs), std::vector<double>(kBlock));
      for (int k = 0; k < kBlock; ++k) {
        // The phase and the decay go on across the blocks of one call and start again at 0 with
        // the next call, so each Run is a fresh burst.
        const int n = b * kBlock + k;
        in[0][static_cast<size_t>(k)] = level * std::exp(-n / 2000.0) * std::sin(0.3 * n + 0.4);
      }
      std::vector<double*> ins, outs;
      for (auto& c : in) ins.push_back(c.data());
      for (auto& c : out) outs.push_back(c.data());
      // Done after both pointer lists are built, so the other outputs keep their own arrays.
      if (in_place) outs[0] = ins[0];
      host.Process(ins.data(), outs.data(), kBlock);
    }
  }
  std::vector<BlockSummary> Drain() {
    std::vector<BlockSummary> records;
    feed->Ring().Drain([&](const BlockSummary& s) { records.push_back(s); });
    return records;
  }
  std::vector<double> Meters() {
    // 99 is a value no test expects, so an entry that the read leaves unwritten shows up in the
    // comparisons.
    std::vector<double> values(static_cast<size_t>(GetParam()->meters.size()), 99.0);
    EXPECT_TRUE(Plug().ReadMetersFromHost(values.data(), static_cast<int>(values.size())));
    return values;
  }
  double Meter(MeteredPart part, int channel) {
    const std::vector<double> values = Meters();
    // Values come in the order of the description's meters, so the position is looked up by id.
    for (int i = 0; i < GetParam()->meters.size(); ++i)
      if (GetParam()->meters[i].id == MeterId(part, channel)) return values[static_cast<size_t>(i)];
    ADD_FAILURE() << "no such meter";
    return 0.0;
  }

  plug::HeadlessHost host;
  DisplayFeed* feed = nullptr;
};

TEST_P(Feed, EveryPlugInDescribesAMeterForEachPartOfEachChannel) {
  const plug::PluginDescription& plugin = *GetParam();
  // Shaper() only asks for more than three per input; this pins the exact number. A stereo plug-in
  // with 7 meters would count as a shaper and fail against 8.
  EXPECT_EQ(plugin.meters.size(), (Shaper() ? 4 : 3) * Inputs());
  for (const plug::MeterDescription& meter : plugin.meters) {
    EXPECT_LT(ChannelOfMeter(meter.id), Inputs()) << meter.symbol;
    EXPECT_STREQ(meter.unit, "dB");
    EXPECT_LT(meter.minimum, meter.maximum);
    // Meter symbols share the ports' name space with the parameters' and channels'.
    for (const plug::ParameterDescription& parameter : plugin.parameters)
      EXPECT_STRNE(meter.symbol, parameter.symbol);
    for (const plug::BusDescription& bus : plugin.inputs)
      for (const plug::ChannelDescription& channel : bus.channels) EXPECT_STRNE(meter.symbol, channel.symbol);
    for (const plug::BusDescription& bus : plugin.outputs)
      for (const plug::ChannelDescription& channel : bus.channels) EXPECT_STRNE(meter.symbol, channel.symbol);
    for (const plug::MeterDescription& other : plugin.meters) {
      if (&other != &meter) {
        EXPECT_NE(other.id, meter.id) << meter.symbol;
        EXPECT_STRNE(other.symbol, meter.symbol);
      }
    }
  }
}

TEST_P(Feed, ABurstAfterSilenceShowsInTheBlocksSummariesInStreamOrder) {
  Drain();  // whatever opening the plug-in published
  const std::uint64_t start = feed->SamplesPublished();
  Run(10, 0.0);
  Run(3, kBurst);
  const std::vector<BlockSummary> records = Drain();
  ASSERT_EQ(records.size(), 13u);
  for (size_t b = 0; b < records.size(); ++b) {
    const BlockSummary& s = records[b];
    // The position counts from what was published before the test: the first burst block, b = 10,
    // starts at start + 640.
    EXPECT_EQ(s.first_sample, start + b * kBlock) << b;
    EXPECT_EQ(s.frames, kBlock);
    EXPECT_EQ(s.channel_count, Inputs());
    EXPECT_EQ(s.sample_rate, static_cast<float>(kRate));
    const ChannelPeaks& p = s.channels[0];
    if (b < 10) {
      EXPECT_EQ(p.input, 0.0f) << b;
      EXPECT_EQ(p.transient, 0.0f) << b;
      EXPECT_EQ(p.sustain, 0.0f) << b;
      EXPECT_EQ(p.gain_min, 1.0f) << "silence is all sustain: " << b;
      EXPECT_LE(p.detector, 0.0f) << b;
    } else {
      // Holds for the third burst block too. Its first crest comes by about n = 139, where the
      // decay is 0.933, and the nearest sample is within 0.15 rad of the crest, which gives at
      // least 0.92 of the level.
      EXPECT_GT(p.input, 0.9f * kBurst) << b;
      EXPECT_LE(p.input, kBurst);
      EXPECT_LE(p.transient, p.input);
      EXPECT_LE(p.sustain, p.input);
      // A splitter has no output meter, and its summaries carry 0 in that field.
      EXPECT_EQ(p.output, Shaper() ? p.input : 0.0f) << "neutral shaper: output is the input";
    }
    for (int c = 1; c < Inputs(); ++c) EXPECT_EQ(s.channels[static_cast<size_t>(c)].input, 0.0f);
  }
  // At the onset the detector rises far over the default threshold (-30 dB of
  // power) and the gain falls: the burst is taken as transient.
  EXPECT_GT(records[10].channels[0].detector, 0.001f);
  // The gain is the sustained part's share, so below one half the transient part takes most of
  // that sample.
  EXPECT_LT(records[10].channels[0].gain_min, 0.5f);
  EXPECT_GT(records[10].channels[0].transient, 0.2f * kBurst);
  EXPECT_EQ(feed->Ring().Dropped(), 0u);
}

TEST_P(Feed, BlocksNobodyLooksAtAreCountedNotMeasuredUntilADisplayOrAHostLooks) {
  feed->RemoveWatcher();
  Drain();
  const std::uint64_t start = feed->SamplesPublished();
  Run(4, kBurst);
  EXPECT_TRUE(Drain().empty());
  // The count moves on by 256 samples although no summary was made, which keeps later records in
  // their true place.
  EXPECT_EQ(feed->SamplesPublished(), start + 4 * kBlock);
  // A host reading the meters wants every block from then on.
  Meters();
  Run(2, kBurst);
  const std::vector<BlockSummary> records = Drain();
  ASSERT_EQ(records.size(), 2u);
  // Recording resumes at the current position; the four missed blocks are not made up afterwards.
  EXPECT_EQ(records[0].first_sample, start + 4 * kBlock);
  EXPECT_GT(records[0].channels[0].input, 0.0f);
  // Balances the removal above before the destructor takes the watcher away again.
  feed->AddWatcher();
}

// An instance no display ever watches (an LV2 DSP instance, whose meters a host
// reads) holds no ring: its meters move all the same.
TEST_P(Feed, TheRingIsMadeOnlyForADisplay) {
  plug::HeadlessHost unwatched(plug::CreateEffect(*GetParam()));
  unwatched.SetSampleRate(kRate);
  unwatched.SetBlockSize(512);
  unwatched.Plug().WaitForBackgroundWork();
  DisplayFeed& unwatched_feed = dynamic_cast<FeedsDisplay&>(unwatched.Plug()).Feed();
  std::vector<double> meters(static_cast<size_t>(GetParam()->meters.size()));
  // This read is what makes the feed measure: no display watches this instance, and without it the
  // input level below would not move.
  unwatched.Plug().ReadMetersFromHost(meters.data(), static_cast<int>(meters.size()));
  std::vector<std::vector<double>> in(static_cast<size_t>(Inputs()), std::vector<double>(kBlock, kBurst));
  std::vector<std::vector<double>> out(static_cast<size_t>(unwatched.Plug().OutputChannelCount()),
                                       std::vector<double>(kBlock));
  std::vector<double*> ins, outs;
  for (auto& c : in) ins.push_back(c.data());
  for (auto& c : out) outs.push_back(c.data());
  unwatched.Process(ins.data(), outs.data(), kBlock);
  EXPECT_FALSE(unwatched_feed.HasRing());
  EXPECT_GT(unwatched_feed.Level(MeteredPart::kInput, 0), 0.0f);
  EXPECT_EQ(unwatched_feed.SamplesPublished(), static_cast<std::uint64_t>(kBlock));
  // The first display to watch gets one, and the blocks from then on.
  unwatched_feed.AddWatcher();
  EXPECT_TRUE(unwatched_feed.HasRing());
  unwatched.Process(ins.data(), outs.data(), kBlock);
  int records = 0;
  unwatched_feed.Ring().Drain([&](const BlockSummary& s) {
    // The block processed before the display came is not in the new ring, so the first record
    // starts at sample 64.
    EXPECT_EQ(s.first_sample, static_cast<std::uint64_t>(kBlock));
    ++records;
  });
  // The check inside the callback would pass unnoticed if nothing were drained, so the records are
  // counted as well.
  EXPECT_EQ(records, 1);
  unwatched_feed.RemoveWatcher();
}

TEST_P(Feed, TheInputPeakIsTheInputsEvenWhenAnOutputIsWrittenOverIt) {
  Drain();
  Run(1, kBurst, true);
  const std::vector<BlockSummary> records = Drain();
  ASSERT_EQ(records.size(), 1u);
  double peak = 0.0;
  // Same formula as in Run, so the peak can be compared exactly once narrowed to float. Splitters
  // are the telling case: their first output is smaller than the input, while a neutral shaper
  // writes the same values back.
  for (int n = 0; n < kBlock; ++n) peak = std::max(peak, std::fabs(kBurst * std::exp(-n / 2000.0) * std::sin(0.3 * n + 0.4)));
  EXPECT_EQ(records[0].channels[0].input, static_cast<float>(peak));
}

TEST_P(Feed, MetersShowTheBurstAndFallAtTheirRateToTheFloor) {
  for (double value : Meters()) EXPECT_EQ(value, kMeterFloorDecibels) << "silence before anything";
  Run(1, kBurst);
  const double input = Meter(MeteredPart::kInput, 0);
  // 20 log10(0.5) is -6.02 dB. The sample at n = 4 has phase 1.6 rad and reaches about 0.499, well
  // within the tolerance.
  EXPECT_NEAR(input, 20.0 * std::log10(kBurst), 0.5);
  EXPECT_GT(Meter(MeteredPart::kTransient, 0), kMeterFloorDecibels);
  if (Shaper()) {
    EXPECT_DOUBLE_EQ(Meter(MeteredPart::kOutput, 0), input);
  }
  if (Inputs() == 2) {
    EXPECT_EQ(Meter(MeteredPart::kInput, 1), kMeterFloorDecibels) << "the silent channel";
  }
  // Half a second of silence: 10 dB lower.
  Run(static_cast<int>(kRate / 2 / kBlock), 0.0);
  EXPECT_NEAR(Meter(MeteredPart::kInput, 0), input - kMeterFallDecibelsPerSecond / 2, 0.05);
  // 2250 blocks are three more seconds, another 60 dB at this rate.
  Run(static_cast<int>(3 * kRate / kBlock), 0.0);
  for (double value : Meters()) EXPECT_EQ(value, kMeterFloorDecibels) << "back at the floor";
}

TEST_P(Feed, ARestartPutsTheMetersBackAtTheFloorAndTheStreamGoesOn) {
  Run(2, kBurst);
  const std::uint64_t published = feed->SamplesPublished();
  host.SetSampleRate(44100.0);
  for (double value : Meters()) EXPECT_EQ(value, kMeterFloorDecibels);
  EXPECT_EQ(feed->SamplesPublished(), published) << "a restart publishes nothing";
  // Discards the two burst blocks from before the restart, leaving one record to check.
  Drain();
  Run(1, kBurst);
  const std::vector<BlockSummary> records = Drain();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].first_sample, published);
  EXPECT_EQ(records[0].sample_rate, 44100.0f);
}

TEST_P(Feed, AHostAskingForAnotherNumberOfMetersGetsNone) {
  // One entry too many: the count must match exactly, and a refused read leaves the array as it
  // was.
  std::vector<double> values(static_cast<size_t>(GetParam()->meters.size()) + 1, 99.0);
  EXPECT_FALSE(Plug().ReadMetersFromHost(values.data(), static_cast<int>(values.size())));
  EXPECT_FALSE(Plug().ReadMetersFromHost(nullptr, GetParam()->meters.size()));
  EXPECT_EQ(values[0], 99.0);
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, Feed, ::testing::ValuesIn(plug::ModulePlugins().begin(), plug::ModulePlugins().end()),
                         [](const auto& info) { return torture::PluginCaseName(*info.param); });

}  // namespace
}  // namespace brindle_test
