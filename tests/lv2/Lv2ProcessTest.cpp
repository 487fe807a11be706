// The DSP binary as a lilv host runs it: the same stems as the effect itself,
// whatever the block lengths, with shared buffers, careless control values and
// any rate.

#include <gtest/gtest.h>

#include "effect/BrindleDescription.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "effect/Brindle.h"
#include "host/headless/HeadlessHost.h"
#include "tests/hosts/lv2/Lv2HostedEffect.h"
#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2TestSignals.h"

namespace lv2test {
namespace {

struct Stems {
  std::vector<float> transient, sustain;
};

// Controls as plain values by port; the rest stay at their defaults.
using Settings = std::vector<std::pair<uint32_t, float>>;

// The effect itself at the settings, through the headless host in double precision:
// what the module must deliver once its floats are rounded.
Stems Reference(const std::vector<float>& input, double rate, const Settings& settings) {
  plug::HeadlessHost host(plug::CreatePlug());
  host.SetSampleRate(rate);
  host.SetBlockSize(4096);
  for (const auto& [port, value] : settings) host.Plug().SetParameterPlain(static_cast<int>(port), value);
  host.As<Brindle>()->WaitForGainTable();
  std::vector<double> in(input.begin(), input.end()), t(input.size()), s(input.size());
  for (size_t start = 0; start < in.size(); start += 4096) {
    const int n = static_cast<int>(std::min<size_t>(4096, in.size() - start));
    host.Process(in.data() + start, t.data() + start, s.data() + start, n);
  }
  return {std::vector<float>(t.begin(), t.end()), std::vector<float>(s.begin(), s.end())};
}

// A fresh instance with the settings in its ports before activation (as lv2apply
// and hosts restoring a session do), run in blocks of `block` frames.
Stems RunModule(const std::vector<float>& input, double rate, const Settings& settings,
                size_t block) {
  Lv2Instance instance(rate);
  EXPECT_TRUE(instance.Valid());
  if (!instance.Valid()) return {};
  instance.Deactivate();
  for (const auto& [port, value] : settings) instance.SetControl(port, value);
  instance.Activate();
  Stems out{std::vector<float>(input.size()), std::vector<float>(input.size())};
  for (size_t start = 0; start < input.size(); start += block) {
    const size_t n = std::min(block, input.size() - start);
    instance.Run(input.data() + start, out.transient.data() + start, out.sustain.data() + start,
                 static_cast<uint32_t>(n));
  }
  return out;
}

::testing::AssertionResult SameStems(const Stems& a, const Stems& b) {
  for (size_t i = 0; i < a.transient.size(); ++i) {
    if (a.transient[i] != b.transient[i] || a.sustain[i] != b.sustain[i])
      return ::testing::AssertionFailure() << "first difference at frame " << i << ": "
                                           << a.transient[i] << "/" << a.sustain[i] << " vs "
                                           << b.transient[i] << "/" << b.sustain[i];
  }
  return ::testing::AssertionSuccess();
}

const std::vector<float>& Input() {
  static const std::vector<float> input = DrumsOverTone(20000);
  return input;
}

TEST(Lv2Process, TheEffectsOwnStemsThatAddUpToTheInputAtEveryRate) {
  const Settings changed = {{0, 25.0f}, {1, 3.5f}, {5, -42.0f}, {6, 4.0f}, {7, -1.0f}};
  for (double rate : {22050.0, 44100.0, 96000.0, 192000.0}) {
    for (const Settings& settings : {Settings{}, changed}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << settings.size() << " changes");
      const Stems module = RunModule(Input(), rate, settings, 512);
      EXPECT_TRUE(SameStems(module, Reference(Input(), rate, settings)));
      double transient_energy = 0.0;
      for (size_t i = 0; i < Input().size(); ++i) {
        ASSERT_NEAR(module.transient[i] + module.sustain[i], Input()[i], 1e-6f) << i;
        transient_energy += module.transient[i] * module.transient[i];
      }
      EXPECT_GT(transient_energy, 0.0);
    }
  }
}

TEST(Lv2Process, BlockLengthsDoNotChangeTheStems) {
  const Stems whole = RunModule(Input(), 44100, {}, Input().size());
  for (size_t block : {1, 3, 64, 4096, 4097, 9000}) {
    SCOPED_TRACE(block);
    EXPECT_TRUE(SameStems(RunModule(Input(), 44100, {}, block), whole));
  }
}

TEST(Lv2Process, TheInputMaySharePortBufferWithEitherOutput) {
  const Stems separate = RunModule(Input(), 48000, {}, 256);
  for (int shared = 0; shared < 2; ++shared) {
    SCOPED_TRACE(shared == 0 ? "in = out_transient" : "in = out_sustain");
    Lv2Instance instance(48000);
    std::vector<float> buffer = Input(), other(Input().size());
    for (size_t start = 0; start < buffer.size(); start += 256) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(256, buffer.size() - start));
      float* in = buffer.data() + start;
      instance.Run(in, shared == 0 ? in : other.data() + start, shared == 0 ? other.data() + start : in, n);
    }
    const Stems got = shared == 0 ? Stems{buffer, other} : Stems{other, buffer};
    EXPECT_TRUE(SameStems(got, separate));
  }
}

TEST(Lv2Process, CarelessControlValuesAreClampedOrIgnored) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    bool keeps_previous;  // else: the value clamped into the port's range
  } const cases[] = {{nan, true}, {inf, false}, {-inf, false}, {1e30f, false}, {-1e30f, false},
                     {-0.0f, false}};
  for (uint32_t port = 0; port < kControlCount; ++port) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "port " << port << " = " << c.value);
      Lv2Instance careless(44100), careful(44100);
      float minimum[kPortCount], maximum[kPortCount];
      lilv_plugin_get_port_ranges_float(Lv2World::Built().Plugin(), minimum, maximum, nullptr);
      const float clamped = c.keeps_previous ? careless.Default(port)
                                             : std::clamp(c.value, minimum[port], maximum[port]);
      // Taken in at activation, where the gain curve is rebuilt before the first block.
      for (auto [instance, value] : {std::pair{&careless, c.value}, std::pair{&careful, clamped}}) {
        instance->Deactivate();
        instance->SetControl(port, value);
        instance->Activate();
      }
      std::vector<float> a0(2048), a1(2048), b0(2048), b1(2048);
      for (int b = 0; b < 4; ++b) {
        careless.Run(Input().data() + 512 * b, a0.data() + 512 * b, a1.data() + 512 * b, 512);
        careful.Run(Input().data() + 512 * b, b0.data() + 512 * b, b1.data() + 512 * b, 512);
      }
      for (size_t i = 0; i < a0.size(); ++i) {
        ASSERT_TRUE(std::isfinite(a0[i]) && std::isfinite(a1[i])) << i;
        ASSERT_EQ(a0[i], b0[i]) << i;
        ASSERT_EQ(a1[i], b1[i]) << i;
      }
    }
  }
}

TEST(Lv2Process, EmptyRunsAndRatesThatAreNoRates) {
  Lv2Instance instance(44100);
  std::vector<float> in(16, 0.5f), t(16, 7.0f), s(16, 7.0f);
  instance.Run(in.data(), t.data(), s.data(), 0);
  EXPECT_EQ(t[0], 7.0f);
  EXPECT_EQ(s[0], 7.0f);
  const LV2_Descriptor* descriptor = Lv2World::Built().Descriptor();
  ASSERT_NE(descriptor, nullptr) << Lv2World::Built().Error();
  for (double rate : {0.0, -44100.0, std::nan(""), 1e300}) {
    SCOPED_TRACE(rate);
    LV2_Handle none = descriptor->instantiate(descriptor, rate, "", nullptr);
    EXPECT_EQ(none, nullptr);
    if (none != nullptr) descriptor->cleanup(none);
  }
  // The lowest rate there is still runs.
  Lv2Instance slow(1.0);
  ASSERT_TRUE(slow.Valid());
  slow.Run(in.data(), t.data(), s.data(), 16);
  for (size_t i = 0; i < t.size(); ++i) EXPECT_TRUE(std::isfinite(t[i]) && std::isfinite(s[i]));
}

// A host changing the rate makes a new instance; the test host carries the
// port values over, and the new instance runs as a fresh one at that rate would.
TEST(Lv2Process, ARateChangeIsANewInstanceWithTheValuesCarriedOver) {
  torture::Lv2Effect effect(Lv2World::Built(), kBrindleDescription);
  effect.Setup(44100, 1024, false);
  effect.Automate(5, 0.25);  // Threshold: -60 + 40 * 0.25 = -50 dB
  std::vector<float> in = Input(), t(in.size()), s(in.size());
  float* ins[] = {in.data()};
  float* outs[] = {t.data(), s.data()};
  effect.ProcessFloat(ins, outs, 1000, false);
  effect.Setup(88200, 1024, false);
  EXPECT_EQ(effect.Instance().Control(5), -50.0f);
  EXPECT_EQ(effect.Normalized(5), 0.25);
  effect.ProcessFloat(ins, outs, static_cast<int>(in.size()), false);
  EXPECT_TRUE(SameStems({t, s}, Reference(in, 88200, {{5, -50.0f}})));
}

}  // namespace
}  // namespace lv2test
