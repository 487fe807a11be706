// Renders that hold on every platform: each plug-in of every module format this
// platform builds renders what Linux rendered, within kTolerance. The reference
// checksums (ReferenceRenderTest.cpp) pin Linux's renders bit for bit; elsewhere
// the C library's log10, pow and exp differ in their last bits (the gain table,
// the parameters' tapers, the filters' coefficients), so this is how the Windows
// modules are checked under Wine against the Linux build.
//
// tests/render/fixtures/<Plugin>.f32: what the effect rendered on Linux through
// its 32-bit entry, for kSettings in turn, the output channels one after the
// other, kFrames float32 little-endian each. To write them again, run
//   render_fixture_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFixtures*'
// with BRINDLE_RENDER_FIXTURES_OUT=tests/render/fixtures.
//
// A fixture is only worth its tolerance if the faults it is there for move the
// render well beyond it: a parameter that does not arrive, two channels swapped.
// FixtureTellsTheFaultsApart checks that they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "effect/BrindleParameters.h"
#include "host/headless/HeadlessHost.h"
#include "tests/hosts/HostedEffect.h"
#include "tests/render/RenderSupport.h"

namespace {

constexpr int kFrames = 1024;
constexpr int kMaxBlock = 512;
const std::vector<int> kBlocks = {128};

// Largest difference from Linux's render, in full-scale units (-100 dBFS), as the
// stored-state fixtures allow. Under Wine the 32-bit renders have matched Linux's
// bit for bit, the 64-bit and accumulating ones within 1.2e-7 (their rounding to
// float, as on Linux): the bound leaves room for other C libraries' last bits. A
// parameter left out or two channels swapped move the render by more than
// kFaultMargin times as much (the least of them by about 4e-3).
constexpr double kTolerance = 1e-5;
constexpr double kFaultMargin = 100.0;

// Noise bursts, loud and quiet in turn, with sharp onsets and decays, over a quiet
// square wave: from integer arithmetic and multiplications alone, so that every
// platform feeds the same bits.
std::vector<double> Bursts() {
  std::vector<double> x(kFrames);
  std::uint32_t seed = 20270102;
  double envelope = 0.0;
  for (int k = 0; k < kFrames; ++k) {
    if (k % 256 == 0) envelope = (k / 256) % 2 == 0 ? 0.9 : 0.3;
    envelope *= 0.985;
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(static_cast<std::int32_t>(seed)) / 2147483648.0;
    x[k] = envelope * noise + ((k / 40) % 2 == 0 ? 0.02 : -0.02);
  }
  return x;
}

// Every parameter away from its default in one setting or the other, so that a
// parameter that never arrives shows; the shapers' Listen Transient (the second
// setting) leaves Sustain Gain out, which the first setting's Mix hears.
struct Setting {
  double rate;
  std::vector<render::Value> values;
};
const Setting kSettings[] = {
    {48000.0,
     {{kPower, 0.25}, {kAttack, 0.375}, {kAttackRatio, 0.625}, {kRelease, 0.5}, {kReleaseRatio, 0.25},
      {kThreshold, 0.5}, {kSlope, 0.25}, {kSoftness, 0.0}, {kLinkId, 0.5}, {kTransientGainId, 0.875},
      {kSustainGainId, 0.75}, {kListenId, 0.0}, {kOutputId, 0.25}}},
    {44100.0,
     {{kPower, 0.75}, {kAttack, 0.125}, {kAttackRatio, 0.25}, {kRelease, 0.375}, {kReleaseRatio, 0.0},
      {kThreshold, 0.625}, {kSlope, 0.5}, {kSoftness, 0.25}, {kLinkId, 0.0}, {kTransientGainId, 1.0},
      {kSustainGainId, 1.0}, {kListenId, 0.5}, {kOutputId, 0.75}}},
};
constexpr int kSettingCount = static_cast<int>(std::size(kSettings));

// One setting's output channels.
using Render = std::vector<std::vector<float>>;

std::string FixturePath(const plug::PluginDescription& plugin, const char* folder = BRINDLE_RENDER_FIXTURES) {
  return std::string(folder) + "/" + render::PluginName(plugin) + ".f32";
}

// The fixture, setting by setting; empty when the file is missing or of another size.
std::vector<Render> ReadFixture(const plug::PluginDescription& plugin) {
  std::ifstream file(FixturePath(plugin), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  const auto outputs = static_cast<std::size_t>(plug::ChannelCount(plugin.outputs));
  if (bytes.size() != kSettingCount * outputs * kFrames * sizeof(float)) return {};
  std::vector<Render> fixture(kSettingCount, Render(outputs, std::vector<float>(kFrames)));
  const char* at = bytes.data();
  for (Render& render : fixture) {
    for (std::vector<float>& channel : render) {
      std::memcpy(channel.data(), at, kFrames * sizeof(float));
      at += kFrames * sizeof(float);
    }
  }
  return fixture;
}

double LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double largest = 0.0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    const double difference = std::fabs(static_cast<double>(a[k]) - b[k]);
    // A not-a-number counts as the largest difference.
    largest = difference == difference ? std::max(largest, difference) : HUGE_VAL;
  }
  return largest;
}

double LargestDifference(const Render& a, const Render& b) {
  if (a.size() != b.size()) return HUGE_VAL;
  double largest = 0.0;
  for (std::size_t c = 0; c < a.size(); ++c) largest = std::max(largest, LargestDifference(a[c], b[c]));
  return largest;
}

// ---- The effect in this process ----

// What the effect renders through its 32-bit entry at `setting`, with the values
// `keep` accepts (all by default) and the input channels in `order` (as they come
// by default).
template <typename Keep>
Render RenderInProcess(const plug::PluginDescription& plugin, const Setting& setting, Keep keep,
                       std::vector<int> order = {}) {
  plug::HeadlessHost host(plug::CreateEffect(plugin));
  plug::IPlugBase& plug = host.Plug();
  host.SetSampleRate(setting.rate);
  render::ForEachValue(plugin, setting.values, [&](int index, double normalized) {
    if (keep(index)) plug.SetParameterFromHost(index, normalized);
  });
  plug.WaitForBackgroundWork();
  host.SetBlockSize(kMaxBlock);
  const render::Channels inputs = render::InputsFor(plugin, Bursts());
  render::Channels ordered = inputs;
  for (std::size_t c = 0; c < order.size(); ++c) ordered[c] = inputs[static_cast<std::size_t>(order[c])];
  return render::RenderBlocks<float>(ordered, plug::ChannelCount(plugin.outputs), kBlocks, false,
                                     [&](float** in, float** out, int n) { plug.ProcessFloat(in, out, n, false); });
}

Render RenderInProcess(const plug::PluginDescription& plugin, const Setting& setting) {
  return RenderInProcess(plugin, setting, [](int) { return true; });
}

class FixtureRender : public ::testing::TestWithParam<const plug::PluginDescription*> {};

TEST_P(FixtureRender, TheEffectRendersTheFixture) {
  const plug::PluginDescription& plugin = *GetParam();
  const std::vector<Render> fixture = ReadFixture(plugin);
  ASSERT_FALSE(fixture.empty()) << FixturePath(plugin) << " is missing or not of its size";
  for (int s = 0; s < kSettingCount; ++s) {
    EXPECT_LE(LargestDifference(RenderInProcess(plugin, kSettings[s]), fixture[s]), kTolerance)
        << plugin.effect_name << ", setting " << s;
  }
}

// Each parameter left at its default (as if it never arrived), each output channel
// read in another one's place and the input channels swapped move the render by
// more than kFaultMargin tolerances.
TEST_P(FixtureRender, FixtureTellsTheFaultsApart) {
  const plug::PluginDescription& plugin = *GetParam();
  const std::vector<Render> fixture = ReadFixture(plugin);
  ASSERT_FALSE(fixture.empty()) << FixturePath(plugin);
  const double fault = kFaultMargin * kTolerance;
  for (int index = 0; index < static_cast<int>(plugin.parameters.size()); ++index) {
    double moved = 0.0;
    for (int s = 0; s < kSettingCount; ++s) {
      const Render without = RenderInProcess(plugin, kSettings[s], [&](int i) { return i != index; });
      moved = std::max(moved, LargestDifference(without, fixture[s]));
    }
    EXPECT_GT(moved, fault) << plugin.effect_name << ": " << plugin.parameters[index].name << " left out";
  }
  for (int s = 0; s < kSettingCount; ++s) {
    const Render& render = fixture[static_cast<std::size_t>(s)];
    for (std::size_t a = 0; a < render.size(); ++a) {
      for (std::size_t b = a + 1; b < render.size(); ++b) {
        EXPECT_GT(LargestDifference(render[a], render[b]), fault)
            << plugin.effect_name << ", setting " << s << ": outputs " << a << " and " << b;
      }
    }
    if (plug::ChannelCount(plugin.inputs) == 2) {
      const Render swapped = RenderInProcess(plugin, kSettings[s], [](int) { return true; }, {1, 0});
      EXPECT_GT(LargestDifference(swapped, render), fault) << plugin.effect_name << ", setting " << s;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, FixtureRender, ::testing::ValuesIn(render::Plugins()),
                         [](const ::testing::TestParamInfo<const plug::PluginDescription*>& info) {
                           return render::PluginName(*info.param);
                         });

// Writes the fixtures from the effect in this process (see the top of this file).
TEST(FixtureRenders, DISABLED_WriteFixtures) {
  const char* folder = std::getenv("BRINDLE_RENDER_FIXTURES_OUT");
  ASSERT_NE(folder, nullptr) << "BRINDLE_RENDER_FIXTURES_OUT names the folder to write";
  for (const plug::PluginDescription* plugin : render::Plugins()) {
    std::ofstream file(FixturePath(*plugin, folder), std::ios::binary);
    for (const Setting& setting : kSettings) {
      for (const std::vector<float>& channel : RenderInProcess(*plugin, setting)) {
        file.write(reinterpret_cast<const char*>(channel.data()),
                   static_cast<std::streamsize>(channel.size() * sizeof(float)));
      }
    }
    ASSERT_TRUE(file.good()) << FixturePath(*plugin, folder);
  }
}

// ---- Every plug-in of every module this platform builds ----

struct ModuleCase {
  torture::HostedPlugin hosted;
  torture::SampleFormat format;
};

const char* FormatName(torture::SampleFormat format) {
  switch (format) {
    case torture::SampleFormat::kDouble: return "Double";
    case torture::SampleFormat::kFloat: return "Float";
    case torture::SampleFormat::kFloatAccumulating: return "FloatAccumulating";
  }
  return "?";
}

// 64- and 32-bit blocks through every format, accumulating ones through VST2.
std::vector<ModuleCase> ModuleCases() {
  std::vector<ModuleCase> cases;
  for (const torture::HostedPlugin& hosted : torture::AllHostedPlugins()) {
    cases.push_back({hosted, torture::SampleFormat::kDouble});
    cases.push_back({hosted, torture::SampleFormat::kFloat});
    if (hosted.format == torture::Interface::kVst2)
      cases.push_back({hosted, torture::SampleFormat::kFloatAccumulating});
  }
  return cases;
}

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << torture::HostedName(c.hosted) << ", " << FormatName(c.format); }

// What the module renders from a fresh reset; what an accumulating block added
// onto is taken off again.
Render RenderThrough(torture::HostedEffect& effect, torture::SampleFormat format, const Setting& setting) {
  const bool doubles = format == torture::SampleFormat::kDouble;
  effect.Setup(setting.rate, kMaxBlock, doubles);
  const render::Channels inputs = render::InputsFor(effect.Plugin(), Bursts());
  if (doubles) {
    const std::vector<std::vector<double>> out = render::RenderBlocks<double>(
        inputs, effect.Outputs(), kBlocks, false,
        [&](double** in, double** o, int n) { effect.ProcessDouble(in, o, n); });
    Render render;
    for (const std::vector<double>& channel : out) render.emplace_back(channel.begin(), channel.end());
    return render;
  }
  const bool accumulate = format == torture::SampleFormat::kFloatAccumulating;
  Render render = render::RenderBlocks<float>(inputs, effect.Outputs(), kBlocks, accumulate,
                                              [&](float** in, float** o, int n) { effect.ProcessFloat(in, o, n, accumulate); });
  if (accumulate) {
    for (std::vector<float>& channel : render) {
      for (std::size_t k = 0; k < channel.size(); ++k) channel[k] -= render::AccumulatedOnto(k);
    }
  }
  return render;
}

class ModuleFixtureRender : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleFixtureRender, RendersTheFixture) {
  const ModuleCase c = GetParam();
  const plug::PluginDescription& plugin = *c.hosted.plugin;
  const std::vector<Render> fixture = ReadFixture(plugin);
  ASSERT_FALSE(fixture.empty()) << FixturePath(plugin);
  for (int s = 0; s < kSettingCount; ++s) {
    const Setting& setting = kSettings[s];
    std::unique_ptr<torture::HostedEffect> effect = torture::MakeEffect(c.hosted);
    const bool doubles = c.format == torture::SampleFormat::kDouble;
    effect->Setup(setting.rate, kMaxBlock, doubles);
    render::ForEachValue(plugin, setting.values,
                         [&](int index, double normalized) { effect->Automate(index, normalized); });
    // One block hands the VST3 and CLAP modules their changes.
    const render::Channels silence(static_cast<std::size_t>(effect->Inputs()), std::vector<double>(1));
    if (doubles) {
      render::RenderBlocks<double>(silence, effect->Outputs(), {1}, false,
                                   [&](double** in, double** o, int n) { effect->ProcessDouble(in, o, n); });
    } else {
      render::RenderBlocks<float>(silence, effect->Outputs(), {1}, false,
                                  [&](float** in, float** o, int n) { effect->ProcessFloat(in, o, n, false); });
    }
    double difference = 0.0;
    render::RetryWhileSettling([&] {
      difference = LargestDifference(RenderThrough(*effect, c.format, setting), fixture[s]);
      return difference <= kTolerance;
    });
    EXPECT_LE(difference, kTolerance) << torture::HostedName(c.hosted) << ", " << FormatName(c.format)
                                      << ", setting " << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleFixtureRender, ::testing::ValuesIn(ModuleCases()),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) {
                           return torture::HostedName(info.param.hosted) + "_" + FormatName(info.param.format);
                         });

}  // namespace
