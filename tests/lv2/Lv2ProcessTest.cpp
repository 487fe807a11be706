// The DSP binary as a lilv host runs each plug-in: the same outputs as the
// effect itself, whatever the block lengths, with shared buffers, careless
// control values and any rate; a splitter's two parts of each channel add up to
// that channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "framework/plug/IPlugBase.h"
#include "host/headless/HeadlessHost.h"
#include "tests/hosts/lv2/Lv2HostedEffect.h"
#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2EveryPlugin.h"
#include "tests/lv2/Lv2TestSignals.h"

namespace lv2test {
namespace {

using Channels = std::vector<std::vector<float>>;
// Controls as plain values by port; the rest stay at their defaults.
using Settings = std::vector<std::pair<uint32_t, float>>;

constexpr int kFrames = 20000;

// A different signal in each channel, so that a swapped or dropped channel shows.
Channels Input(size_t channels) {
  Channels input;
  for (size_t c = 0; c < channels; ++c)
    input.push_back(DrumsOverTone(kFrames, 44100.0, static_cast<unsigned>(5 + 7 * c)));
  return input;
}

std::vector<float*> Pointers(Channels& channels, size_t offset) {
  std::vector<float*> pointers;
  for (auto& channel : channels) pointers.push_back(channel.data() + offset);
  return pointers;
}

// The effect itself at the settings, through the headless host in double precision:
// what the module must deliver once its floats are rounded. Restarted after the
// settings, as a host's activation restarts it: smoothed values start at their
// targets.
Channels Reference(const plug::PluginDescription& plugin, const Channels& input, double rate,
                   const Settings& settings) {
  plug::HeadlessHost host(plug::CreateEffect(plugin));
  host.SetSampleRate(rate);
  host.SetBlockSize(4096);
  for (const auto& [port, value] : settings) host.Plug().SetParameterPlain(static_cast<int>(port), value);
  host.Plug().ResetFromHost();
  host.Plug().WaitForBackgroundWork();
  std::vector<std::vector<double>> in, out(static_cast<size_t>(plug::ChannelCount(plugin.outputs)),
                                            std::vector<double>(kFrames));
  for (const auto& channel : input) in.emplace_back(channel.begin(), channel.end());
  for (size_t start = 0; start < kFrames; start += 4096) {
    const int n = static_cast<int>(std::min<size_t>(4096, kFrames - start));
    std::vector<double*> ins, outs;
    for (auto& channel : in) ins.push_back(channel.data() + start);
    for (auto& channel : out) outs.push_back(channel.data() + start);
    host.Process(ins.data(), outs.data(), n);
  }
  Channels rounded;
  for (const auto& channel : out) rounded.emplace_back(channel.begin(), channel.end());
  return rounded;
}

// A fresh instance with the settings in its ports before activation (as lv2apply
// and hosts restoring a session do), run in blocks of `block` frames.
Channels RunModule(const Lv2PluginInfo& plugin, const Channels& input, double rate,
                   const Settings& settings, size_t block) {
  Lv2Instance instance(plugin, rate);
  EXPECT_TRUE(instance.Valid());
  if (!instance.Valid()) return {};
  instance.Deactivate();
  for (const auto& [port, value] : settings) instance.SetControl(port, value);
  instance.Activate();
  Channels in = input, out(plugin.audio_outputs.size(), std::vector<float>(kFrames));
  for (size_t start = 0; start < kFrames; start += block) {
    const size_t n = std::min(block, kFrames - start);
    instance.Run(Pointers(in, start).data(), Pointers(out, start).data(), static_cast<uint32_t>(n));
  }
  return out;
}

::testing::AssertionResult Same(const Channels& a, const Channels& b) {
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << a.size() << " channels vs " << b.size();
  for (size_t c = 0; c < a.size(); ++c) {
    for (size_t i = 0; i < a[c].size(); ++i) {
      if (a[c][i] != b[c][i])
        return ::testing::AssertionFailure() << "first difference in channel " << c << " at frame "
                                             << i << ": " << a[c][i] << " vs " << b[c][i];
    }
  }
  return ::testing::AssertionSuccess();
}

// Every parameter moved a third of its way from its minimum (a choice to a whole value).
Settings Changed(const plug::PluginDescription& plugin) {
  Settings settings;
  for (int i = 0; i < plugin.parameters.size(); ++i) {
    const plug::ParameterDescription& p = plugin.parameters[i];
    double value = p.minimum + (p.maximum - p.minimum) / 3.0;
    if (p.IsChoice()) value = std::round(value);
    settings.emplace_back(static_cast<uint32_t>(i), static_cast<float>(value));
  }
  return settings;
}

using Lv2Process = EveryPluginCase;

TEST_P(Lv2Process, TheEffectsOwnOutputsAtEveryRate) {
  const Channels input = Input(info->audio_inputs.size());
  for (double rate : {22050.0, 44100.0, 96000.0, 192000.0}) {
    for (const Settings& settings : {Settings{}, Changed(Plugin())}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << settings.size() << " changes");
      const Channels module = RunModule(*info, input, rate, settings, 512);
      EXPECT_TRUE(Same(module, Reference(Plugin(), input, rate, settings)));
    }
  }
}

TEST_P(Lv2Process, BlockLengthsDoNotChangeTheOutputs) {
  const Channels input = Input(info->audio_inputs.size());
  const Channels whole = RunModule(*info, input, 44100, {}, kFrames);
  for (size_t block : {1, 3, 64, 4096, 4097, 9000}) {
    SCOPED_TRACE(block);
    EXPECT_TRUE(Same(RunModule(*info, input, 44100, {}, block), whole));
  }
}

TEST_P(Lv2Process, AnInputMayShareItsBufferWithAnyOutput) {
  const Channels input = Input(info->audio_inputs.size());
  const Channels separate = RunModule(*info, input, 48000, {}, 256);
  for (size_t shared_in = 0; shared_in < input.size(); ++shared_in) {
    for (size_t shared_out = 0; shared_out < separate.size(); ++shared_out) {
      SCOPED_TRACE(testing::Message() << "input " << shared_in << " = output " << shared_out);
      Lv2Instance instance(*info, 48000);
      Channels in = input, out(separate.size(), std::vector<float>(kFrames));
      for (size_t start = 0; start < kFrames; start += 256) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(256, kFrames - start));
        std::vector<float*> ins = Pointers(in, start), outs = Pointers(out, start);
        outs[shared_out] = ins[shared_in];
        instance.Run(ins.data(), outs.data(), n);
      }
      out[shared_out] = in[shared_in];
      EXPECT_TRUE(Same(out, separate));
    }
  }
}

// A value that is not finite (from a damaged session or preset, or careless
// automation) is no setting: the parameter keeps the one it had.
TEST_P(Lv2Process, CarelessControlValuesAreClampedOrIgnored) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    bool keeps_previous;  // else: the value clamped into the port's range
  } const cases[] = {{nan, true}, {inf, true}, {-inf, true}, {1e30f, false}, {-1e30f, false},
                     {-0.0f, false}};
  const Channels input = Input(info->audio_inputs.size());
  for (uint32_t control = 0; control < info->controls.size(); ++control) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "control " << control << " = " << c.value);
      Lv2Instance careless(*info, 44100), careful(*info, 44100);
      const float clamped = c.keeps_previous ? careless.Default(control)
                                             : std::clamp(c.value, info->minimum[control],
                                                          info->maximum[control]);
      // Taken in at activation, where the gain curve is rebuilt before the first block.
      for (auto [instance, value] : {std::pair{&careless, c.value}, std::pair{&careful, clamped}}) {
        instance->Deactivate();
        instance->SetControl(control, value);
        instance->Activate();
      }
      Channels in = input, a(info->audio_outputs.size(), std::vector<float>(2048)), b = a;
      for (size_t start = 0; start < 2048; start += 512) {
        careless.Run(Pointers(in, start).data(), Pointers(a, start).data(), 512);
        careful.Run(Pointers(in, start).data(), Pointers(b, start).data(), 512);
      }
      for (const auto& channel : a) {
        for (float sample : channel) ASSERT_TRUE(std::isfinite(sample));
      }
      ASSERT_TRUE(Same(a, b));
    }
  }
}

TEST_P(Lv2Process, EmptyRunsAndRatesThatAreNoRates) {
  Lv2Instance instance(*info, 44100);
  ASSERT_TRUE(instance.Valid());
  Channels in(info->audio_inputs.size(), std::vector<float>(16, 0.5f)),
      out(info->audio_outputs.size(), std::vector<float>(16, 7.0f));
  instance.Run(Pointers(in, 0).data(), Pointers(out, 0).data(), 0);
  for (const auto& channel : out) EXPECT_EQ(channel[0], 7.0f);
  for (double rate : {0.0, -44100.0, std::nan(""), 1e300}) {
    SCOPED_TRACE(rate);
    LV2_Handle none = info->descriptor->instantiate(info->descriptor, rate, "", nullptr);
    EXPECT_EQ(none, nullptr);
    if (none != nullptr) info->descriptor->cleanup(none);
  }
  // The lowest rate there is still runs.
  Lv2Instance slow(*info, 1.0);
  ASSERT_TRUE(slow.Valid());
  slow.Run(Pointers(in, 0).data(), Pointers(out, 0).data(), 16);
  for (const auto& channel : out) {
    for (float sample : channel) EXPECT_TRUE(std::isfinite(sample));
  }
}

LV2_OVER_EVERY_PLUGIN(Lv2Process);

// A splitter has two outputs per input: channel c's transient part on output c,
// its sustained part on output c + inputs.
std::vector<const plug::PluginDescription*> Splitters() {
  std::vector<const plug::PluginDescription*> splitters;
  for (const plug::PluginDescription* plugin : EveryPlugin()) {
    if (plug::ChannelCount(plugin->outputs) == 2 * plug::ChannelCount(plugin->inputs))
      splitters.push_back(plugin);
  }
  return splitters;
}

using Lv2Splitter = EveryPluginCase;

TEST_P(Lv2Splitter, TheTwoPartsOfEachChannelAddUpToIt) {
  const size_t inputs = info->audio_inputs.size();
  const Channels input = Input(inputs);
  for (const Settings& settings : {Settings{}, Changed(Plugin())}) {
    const Channels out = RunModule(*info, input, 48000, settings, 1000);
    for (size_t c = 0; c < inputs; ++c) {
      SCOPED_TRACE(c);
      double transient_energy = 0.0;
      for (size_t i = 0; i < kFrames; ++i) {
        ASSERT_NEAR(out[c][i] + out[c + inputs][i], input[c][i], 1e-6f) << i;
        transient_energy += out[c][i] * out[c][i];
      }
      EXPECT_GT(transient_energy, 0.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySplitter, Lv2Splitter, ::testing::ValuesIn(Splitters()), PluginCaseName);

// A host changing the rate makes a new instance; the test host carries the
// port values over, and the new instance runs as a fresh one at that rate would.
TEST(Lv2RateChange, IsANewInstanceWithTheValuesCarriedOver) {
  const plug::PluginDescription& first = *plug::ModulePlugins()[0];
  torture::Lv2Effect effect(Lv2World::Built(), first);
  effect.Setup(44100, 1024, false);
  effect.Automate(5, 0.25);  // Threshold: -60 + 40 * 0.25 = -50 dB
  Channels in = Input(1), out(2, std::vector<float>(kFrames));
  effect.ProcessFloat(Pointers(in, 0).data(), Pointers(out, 0).data(), 1000, false);
  effect.Setup(88200, 1024, false);
  EXPECT_EQ(effect.Instance().Control(5), -50.0f);
  EXPECT_EQ(effect.Normalized(5), 0.25);
  effect.ProcessFloat(Pointers(in, 0).data(), Pointers(out, 0).data(), kFrames, false);
  EXPECT_TRUE(Same(out, Reference(first, in, 88200, {{5, -50.0f}})));
}

}  // namespace
}  // namespace lv2test
