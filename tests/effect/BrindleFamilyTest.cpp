// The stereo splitter and the shapers as plug-ins: their parameters reach the
// split and the mix by ID, their channels are where the description puts them,
// and each gives what the mono effect gives where it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BrindleFixture.h"
#include "effect/BrindleDescription.h"
#include "effect/ShapeMix.h"
#include "framework/plug/ModuleContents.h"

namespace brindle_test {
namespace {

using Channels = std::vector<std::vector<double>>;

// One instance of a plug-in of the family, opened as a host opens it, with its
// gain table built, run in blocks over whole channels.
class Opened {
 public:
  explicit Opened(const plug::PluginDescription& plugin) : host_(plug::CreateEffect(plugin)) {
    host_.SetSampleRate(44100.0);
    host_.SetBlockSize(512);
  }
  void Set(std::uint32_t id, double plain) {
    plug::IPlugBase& plug = host_.Plug();
    ASSERT_TRUE(plug.SetParameterPlain(plug::ParameterIndexOfId(plug.Description(), id), plain));
  }
  Channels Run(const Channels& in, int block = 512) {
    plug::IPlugBase& plug = host_.Plug();
    plug.WaitForBackgroundWork();
    const size_t frames = in[0].size();
    Channels out(static_cast<size_t>(plug.OutputChannelCount()), std::vector<double>(frames));
    for (size_t start = 0; start < frames; start += static_cast<size_t>(block)) {
      const int n = static_cast<int>(std::min<size_t>(block, frames - start));
      std::vector<double*> ins, outs;
      for (const auto& c : in) ins.push_back(const_cast<double*>(c.data()) + start);
      for (auto& c : out) outs.push_back(c.data() + start);
      host_.Process(ins.data(), outs.data(), n);
    }
    return out;
  }
  plug::IPlugBase& Plug() { return host_.Plug(); }

 private:
  plug::HeadlessHost host_;
};

// The mono effect's split of one channel.
Channels MonoSplit(const std::vector<double>& x, const std::vector<std::pair<int, double>>& settings = {}) {
  Opened mono(kBrindleDescription);
  for (const auto& [index, value] : settings) mono.Set(static_cast<std::uint32_t>(index), value);
  return mono.Run({x});
}

// A hit in the left channel only, over quiet noise in both.
Channels HitLeftOnly(int frames) {
  Channels x(2, std::vector<double>(static_cast<size_t>(frames)));
  const std::vector<double> noise = TestSignal(frames, 3);
  for (int k = 0; k < frames; ++k) {
    x[0][k] = 0.01 * noise[k] + (k >= 2000 && k < 2600 ? 0.9 * std::sin(0.05 * k) : 0.0);
    x[1][k] = 0.01 * noise[(k + 777) % frames];
  }
  return x;
}

TEST(BrindleStereo, UnlinkedEachChannelIsTheMonoSplitBitForBit) {
  const Channels x = {TestSignal(20000, 1), TestSignal(20000, 2)};
  for (const int block : {1, 64, 512, 1000}) {
    Opened stereo(kBrindleStereoDescription);
    stereo.Set(kLinkId, 0.0);
    stereo.Set(5, -40.0);  // Threshold
    const Channels out = stereo.Run(x, block);
    for (int c = 0; c < 2; ++c) {
      const Channels mono = MonoSplit(x[c], {{5, -40.0}});
      EXPECT_EQ(out[c], mono[0]) << "transient, channel " << c << ", block " << block;
      EXPECT_EQ(out[2 + c], mono[1]) << "sustain, channel " << c << ", block " << block;
    }
  }
}

TEST(BrindleStereo, LinkedAHitInOneChannelGivesBothTheSameGain) {
  const Channels x = HitLeftOnly(8000);
  Opened stereo(kBrindleStereoDescription);  // Link at its default, 100 %
  const Channels out = stereo.Run(x);
  int compared = 0;
  for (size_t k = 0; k < x[0].size(); ++k) {
    // g = sustain / input, the same in both channels wherever both carry signal.
    if (std::fabs(x[0][k]) < 1e-3 || std::fabs(x[1][k]) < 1e-3) continue;
    EXPECT_NEAR(out[2][k] / x[0][k], out[3][k] / x[1][k], 1e-9) << k;
    ++compared;
  }
  EXPECT_GT(compared, 1000);
  // The hit reaches the right channel's transient part although the right channel
  // has none of its own; unlinked it would not.
  double linked = 0.0, unlinked = 0.0;
  Opened apart(kBrindleStereoDescription);
  apart.Set(kLinkId, 0.0);
  const Channels separate = apart.Run(x);
  for (size_t k = 2000; k < 3000; ++k) {
    linked = std::max(linked, std::fabs(out[1][k]) / 0.01);
    unlinked = std::max(unlinked, std::fabs(separate[1][k]) / 0.01);
  }
  EXPECT_GT(linked, 10 * unlinked);
}

TEST(BrindleStereo, PartsAddUpToTheInputPerChannel) {
  const Channels x = HitLeftOnly(6000);
  for (const double link : {0.0, 37.0, 100.0}) {
    Opened stereo(kBrindleStereoDescription);
    stereo.Set(kLinkId, link);
    const Channels out = stereo.Run(x, 100);
    for (int c = 0; c < 2; ++c)
      for (size_t k = 0; k < x[c].size(); ++k)
        ASSERT_NEAR(out[c][k] + out[2 + c][k], x[c][k], 1e-15) << "link " << link << ", " << k;
  }
}

const plug::PluginDescription* const kShapers[] = {&kBrindleShaperDescription,
                                                   &kBrindleShaperStereoDescription};

Channels ShaperInput(const plug::PluginDescription& shaper, int frames) {
  const Channels x = HitLeftOnly(frames);
  return plug::ChannelCount(shaper.inputs) == 1 ? Channels{x[0]} : x;
}

TEST(BrindleShaper, AtTheNeutralSettingsTheOutputIsTheInputBitForBit) {
  for (const plug::PluginDescription* shaper : kShapers) {
    SCOPED_TRACE(shaper->effect_name);
    const Channels x = ShaperInput(*shaper, 5000);
    Opened opened(*shaper);
    opened.Set(5, -50.0);  // splitting hard changes nothing while the gains are 0 dB
    EXPECT_EQ(opened.Run(x, 77), x);
    // The 32-bit entry too.
    std::vector<std::vector<float>> f(x.size());
    std::vector<float*> pointers;
    for (size_t c = 0; c < x.size(); ++c) {
      f[c].assign(x[c].begin(), x[c].end());
      pointers.push_back(f[c].data());
    }
    const std::vector<std::vector<float>> before = f;
    opened.Plug().ProcessFloat(pointers.data(), pointers.data(), 5000, /*accumulate=*/false);
    EXPECT_EQ(f, before);
  }
}

TEST(BrindleShaper, ListeningToEachPartGivesTheSplittersParts) {
  const Channels x = {TestSignal(6000, 4)};
  const Channels split = MonoSplit(x[0]);
  for (const auto& [listen, part] : {std::pair<Listen, int>{Listen::kTransient, 0}, {Listen::kSustain, 1}}) {
    Opened shaper(kBrindleShaperDescription);
    shaper.Set(kListenId, static_cast<double>(listen));
    shaper.Plug().ResetFromHost();  // from the start on the part, not fading over to it
    EXPECT_EQ(shaper.Run(x)[0], split[static_cast<size_t>(part)]);
  }
}

TEST(BrindleShaper, GainsWeightTheParts) {
  const Channels x = {TestSignal(6000, 5)};
  const Channels split = MonoSplit(x[0]);
  Opened shaper(kBrindleShaperDescription);
  shaper.Set(kTransientGainId, 6.0);
  shaper.Set(kSustainGainId, -60.0);  // removed
  shaper.Set(kOutputId, -6.0);
  shaper.Plug().ResetFromHost();
  const Channels out = shaper.Run(x);
  const double t = ShapeMix::PartGain(6.0), o = ShapeMix::OutputGain(-6.0);
  for (size_t k = 0; k < x[0].size(); ++k)
    ASSERT_NEAR(out[0][k], o * (x[0][k] + (t - 1) * split[0][k] - split[1][k]), 1e-12) << k;
}

TEST(BrindleShaper, AnAutomatedGainJumpRampsWithoutAStep) {
  constexpr int kFrames = 8820;
  std::vector<double> sine(kFrames);
  for (int k = 0; k < kFrames; ++k) sine[k] = 0.5 * std::sin(2 * M_PI * 100.0 * k / 44100.0);
  Opened shaper(kBrindleShaperDescription);
  shaper.Set(kListenId, static_cast<double>(Listen::kSustain));
  shaper.Plug().ResetFromHost();
  // Listen Sustain at threshold -20 dB: the sine is all sustain; then Sustain Gain
  // jumps from 0 to +12 dB between two blocks, while processing runs.
  shaper.Set(5, -20.0);
  shaper.Plug().ActivateFromHost(true);
  Channels out = shaper.Run({std::vector<double>(sine.begin(), sine.begin() + 4410)});
  shaper.Set(kSustainGainId, 12.0);
  const Channels after = shaper.Run({std::vector<double>(sine.begin() + 4410, sine.end())});
  out[0].insert(out[0].end(), after[0].begin(), after[0].end());
  shaper.Plug().ActivateFromHost(false);
  // The largest step: the sine's own at the top gain, plus the ramp's share.
  const double sine_step = 0.5 * 2 * M_PI * 100.0 / 44100.0;
  const double ramp_frames = ShapeMix::kRampMilliseconds * 44.1;
  const double allowed = ShapeMix::PartGain(12.0) * sine_step + 0.5 * (ShapeMix::PartGain(12.0) - 1) / ramp_frames;
  double largest = 0.0;
  for (size_t k = 1; k < out[0].size(); ++k) largest = std::max(largest, std::fabs(out[0][k] - out[0][k - 1]));
  EXPECT_LE(largest, allowed * 1.01);
  EXPECT_NEAR(*std::max_element(after[0].end() - 441, after[0].end()), 0.5 * ShapeMix::PartGain(12.0), 0.01);
}

}  // namespace
}  // namespace brindle_test
