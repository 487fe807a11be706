// Renders through every format's binary interface depend on the input and the
// settings alone, never on when the background gain table arrives: right after an
// activation every module gives brindle-split's samples bit for bit, and an offline
// render with a Slope and Softness change in the middle gives the same samples each
// time, those of an instance that had the new table in place from that block on.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/BrindleParameters.h"
#include "framework/plug/IPlugBase.h"
#include "host/headless/HeadlessHost.h"
#include "tests/torture/TortureSupport.h"
#include "tools/brindle-split/EffectRunner.h"

namespace torture {
namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr int kBlocks = 60;
constexpr int kChangeBlock = 25;  // where the mid-render change arrives

using Channels = std::vector<std::vector<float>>;

// The settings of a render: at activation, and from kChangeBlock on.
struct CurveSettings {
  double slope;
  double softness;
};
constexpr CurveSettings kAtActivation{4.0, -1.0};
constexpr CurveSettings kMidRender{7.0, -3.0};

// Hits over a tone, different in each channel, in float samples (every format
// carries floats; LV2 nothing else).
Channels Input(int channels) {
  Channels x(static_cast<size_t>(channels), std::vector<float>(kBlock * kBlocks));
  for (int c = 0; c < channels; ++c) {
    for (int k = 0; k < kBlock * kBlocks; ++k) {
      const int since = (k + 1601 * c) % 4410;
      x[c][k] = static_cast<float>(0.1 * std::sin(0.03 * (c + 1) * k) +
                                   (since < 600 ? 0.8 * std::exp(-since / 120.0) * std::sin(1.1 * k) : 0.0));
    }
  }
  return x;
}

std::vector<float*> Pointers(Channels& channels, int offset) {
  std::vector<float*> pointers;
  for (auto& channel : channels) pointers.push_back(channel.data() + offset);
  return pointers;
}

// A shaper's transient part raised by 6 dB: at its neutral gains a shaper gives
// its input whatever the curve does.
constexpr double kShaperTransientGain = 6.0;
int TransientGainIndex(const plug::PluginDescription& plugin) {
  return plug::ParameterIndexOfId(plugin, brindle_parameters::kTransientGain.id);
}

// The module's state with the curve settings changed, loaded as a host loads one
// (and a shaper's transient gain raised).
void LoadCurveSettings(HostedEffect& effect, CurveSettings settings) {
  std::vector<uint8_t> state = WithPlainValue(effect, effect.SaveState(), kSlope, settings.slope);
  state = WithPlainValue(effect, std::move(state), kSoftness, settings.softness);
  if (const int gain = TransientGainIndex(effect.Plugin()); gain >= 0)
    state = WithPlainValue(effect, std::move(state), gain, kShaperTransientGain);
  ASSERT_TRUE(effect.RestoreState(state));
}

// When the host says the processing is offline: before it activates the instance
// (VST3's processing setup, CLAP's render mode, the VST2 level asked at resume, the
// LV2 port at activation), or only once it processes (VST3's and VST2's every block,
// CLAP's render mode while active, LV2's port at a run).
enum class Said { kBeforeActivation, kWhileProcessing };

// A fresh instance through the format's test host: the activation settings loaded,
// the mode said, activated, and `in` processed in blocks; with `change`, the
// mid-render settings loaded before block kChangeBlock.
Channels RenderModule(const HostedPlugin& hosted, const Channels& in, bool offline, bool change,
                      Said said = Said::kBeforeActivation) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(hosted);
  Channels x = in;
  Channels y(static_cast<size_t>(effect->Outputs()), std::vector<float>(x[0].size()));
  if (said == Said::kBeforeActivation) {
    EXPECT_TRUE(effect->SetOffline(offline));
  }
  LoadCurveSettings(*effect, kAtActivation);
  effect->Setup(kRate, kBlock, /*doubles=*/false);
  if (said == Said::kWhileProcessing) {
    EXPECT_TRUE(effect->SetOffline(offline));
  }
  for (int b = 0; b < kBlocks; ++b) {
    if (change && b == kChangeBlock) LoadCurveSettings(*effect, kMidRender);
    effect->ProcessFloat(Pointers(x, b * kBlock).data(), Pointers(y, b * kBlock).data(), kBlock, false);
  }
  return y;
}

// brindle-split's engine with the activation settings (it runs in doubles; the
// float samples widen exactly, and its results narrow as the modules' do).
Channels RenderWithBrindleSplit(const HostedPlugin& hosted, const Channels& in) {
  split::EffectSettings settings;
  settings.settings = {{kSlope, kAtActivation.slope}, {kSoftness, kAtActivation.softness}};
  if (const int gain = TransientGainIndex(*hosted.plugin); gain >= 0)
    settings.settings.push_back({gain, kShaperTransientGain});
  split::EffectRunner runner(*hosted.plugin, settings, kRate, kBlock);
  std::vector<std::vector<double>> x, y(static_cast<size_t>(runner.Outputs()), std::vector<double>(in[0].size()));
  for (const auto& channel : in) x.emplace_back(channel.begin(), channel.end());
  std::vector<double*> xs, ys;
  for (auto& channel : x) xs.push_back(channel.data());
  for (auto& channel : y) ys.push_back(channel.data());
  runner.Process(xs.data(), ys.data(), static_cast<int64_t>(in[0].size()));
  Channels narrowed;
  for (const auto& channel : y) {
    std::vector<float> samples;
    for (double v : channel) {
      const float f = static_cast<float>(v);
      // Flushed (its sign kept), as the modules' float path does.
      samples.push_back(std::fabs(f) < FLT_MIN ? std::copysign(0.0f, f) : f);
    }
    narrowed.push_back(samples);
  }
  return narrowed;
}

// The effect without any module, its table of each setting waited for before the
// first block that runs with it: what every offline render must give.
Channels RenderWithTablesInPlace(const HostedPlugin& hosted, const Channels& in) {
  plug::HeadlessHost host(plug::CreateEffect(*hosted.plugin));
  plug::IPlugBase& plug = host.Plug();
  host.SetSampleRate(kRate);
  host.SetBlockSize(kBlock);
  auto set = [&](CurveSettings s) {
    plug.SetParameterPlain(kSlope, s.slope);
    plug.SetParameterPlain(kSoftness, s.softness);
    plug.WaitForBackgroundWork();
  };
  if (const int gain = TransientGainIndex(*hosted.plugin); gain >= 0)
    plug.SetParameterPlain(gain, kShaperTransientGain);
  set(kAtActivation);
  plug.ResetFromHost();
  Channels x = in;
  Channels y(static_cast<size_t>(plug.OutputChannelCount()), std::vector<float>(x[0].size()));
  for (int b = 0; b < kBlocks; ++b) {
    if (b == kChangeBlock) set(kMidRender);
    plug.ProcessFloat(Pointers(x, b * kBlock).data(), Pointers(y, b * kBlock).data(), kBlock, false);
  }
  return y;
}

// Bit for bit; the first difference named.
void ExpectSameSamples(const Channels& got, const Channels& expected, const std::string& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t c = 0; c < got.size(); ++c) {
    for (size_t k = 0; k < got[c].size(); ++k) {
      ASSERT_EQ(std::memcmp(&got[c][k], &expected[c][k], sizeof(float)), 0)
          << what << ": channel " << c << ", sample " << k << " (block " << k / kBlock << "): " << got[c][k]
          << " instead of " << expected[c][k];
    }
  }
}

class OfflineRender : public ::testing::TestWithParam<HostedPlugin> {};

// The table of the activation settings is in place before the first block, in
// real-time and in offline processing alike.
TEST_P(OfflineRender, ARenderRightAfterActivationIsBrindleSplitsBitForBit) {
  const Channels in = Input(MakeEffect(GetParam())->Inputs());
  const Channels expected = RenderWithBrindleSplit(GetParam(), in);
  for (const bool offline : {false, true}) {
    ExpectSameSamples(RenderModule(GetParam(), in, offline, /*change=*/false), expected,
                      offline ? "offline" : "real time");
  }
}

// Offline, a change takes effect at once: its table is in place for the next block.
TEST_P(OfflineRender, AChangeInTheMiddleOfAnOfflineRenderSoundsTheSameEveryTime) {
  const Channels in = Input(MakeEffect(GetParam())->Inputs());
  const Channels expected = RenderWithTablesInPlace(GetParam(), in);
  for (const char* render : {"first render", "second render"}) {
    ExpectSameSamples(RenderModule(GetParam(), in, /*offline=*/true, /*change=*/true), expected, render);
  }
  ExpectSameSamples(RenderModule(GetParam(), in, /*offline=*/true, /*change=*/true, Said::kWhileProcessing),
                    expected, "offline said while processing");
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, OfflineRender, ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture
