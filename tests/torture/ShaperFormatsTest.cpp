// The shapers through every format's binary interface, as hosts drive them: the
// neutral settings give the input bit for bit, the two parts listened to on two
// instances add up to the input, and an automated gain jump ramps.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "effect/BrindleParameters.h"
#include "effect/ShapeMix.h"
#include "tests/torture/TortureSupport.h"

namespace torture {
namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;

std::vector<HostedPlugin> Shapers() {
  std::vector<HostedPlugin> shapers;
  for (const HostedPlugin& hosted : AllHostedPlugins())
    if (!SplitsIntoParts(*hosted.plugin)) shapers.push_back(hosted);
  return shapers;
}

class ShaperFormats : public ::testing::TestWithParam<HostedPlugin> {
 protected:
  std::unique_ptr<HostedEffect> Make(bool doubles) {
    std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
    effect->Setup(kRate, kBlock, doubles);
    return effect;
  }
  // The normalised value of a whole value of a choice, or of a plain value.
  static double Normalized(const HostedEffect& effect, std::uint32_t id, double plain) {
    const plug::ParameterDescription& p = effect.Plugin().parameters[effect.IndexOfId(id)];
    const double linear = (plain - p.minimum) / (p.maximum - p.minimum);
    return std::pow(linear, 1.0 / p.shape_exponent);
  }
  static void Set(HostedEffect& effect, std::uint32_t id, double plain) {
    effect.Automate(effect.IndexOfId(id), Normalized(effect, id, plain));
  }
};

// Drum-like hits over a tone, a different one in each channel, in blocks.
std::vector<std::vector<double>> Signal(int channels, int frames) {
  std::vector<std::vector<double>> x(static_cast<size_t>(channels), std::vector<double>(frames));
  SignalSource source(5);
  for (int c = 0; c < channels; ++c) {
    for (int k = 0; k < frames; ++k) {
      const int since = (k + 997 * c) % 11025;
      x[c][k] = 0.1 * std::sin(0.02 * (c + 1) * k) + (since < 800 ? 0.7 * std::exp(-since / 150.0) * std::sin(1.3 * k) : 0.0);
    }
  }
  return x;
}

// Runs `in` through `effect` block by block in doubles or floats, the result as doubles.
std::vector<std::vector<double>> Render(HostedEffect& effect, const std::vector<std::vector<double>>& in,
                                     bool doubles, int offset = 0, int frames = -1) {
  if (frames < 0) frames = static_cast<int>(in[0].size()) - offset;
  std::vector<std::vector<double>> out(in.size(), std::vector<double>(static_cast<size_t>(frames)));
  for (int done = 0; done < frames; done += kBlock) {
    const int n = std::min(kBlock, frames - done);
    std::vector<std::vector<double>> dx(in.size()), dy(in.size());
    std::vector<std::vector<float>> fx(in.size()), fy(in.size());
    std::vector<double*> dxs, dys;
    std::vector<float*> fxs, fys;
    for (size_t c = 0; c < in.size(); ++c) {
      dx[c].assign(in[c].begin() + offset + done, in[c].begin() + offset + done + n);
      dy[c].assign(static_cast<size_t>(n), 0.0);
      fx[c].assign(dx[c].begin(), dx[c].end());
      fy[c].assign(static_cast<size_t>(n), 0.0f);
      dxs.push_back(dx[c].data());
      dys.push_back(dy[c].data());
      fxs.push_back(fx[c].data());
      fys.push_back(fy[c].data());
    }
    if (doubles) effect.ProcessDouble(dxs.data(), dys.data(), n);
    else effect.ProcessFloat(fxs.data(), fys.data(), n, false);
    for (size_t c = 0; c < in.size(); ++c)
      for (int k = 0; k < n; ++k) out[c][done + k] = doubles ? dy[c][k] : fy[c][k];
  }
  return out;
}

// What the input is after the trip a format's samples take: floats unless it
// carries doubles.
double Carried(double x, bool floats) { return floats ? static_cast<double>(static_cast<float>(x)) : x; }

TEST_P(ShaperFormats, AtTheNeutralSettingsTheOutputIsTheInputBitForBit) {
  for (const bool doubles : {true, false}) {
    std::unique_ptr<HostedEffect> effect = Make(doubles);
    const bool floats = !doubles || !effect->CarriesDoubles();
    const auto x = Signal(effect->Inputs(), 3 * kRate / 2);
    const auto y = Render(*effect, x, doubles);
    for (size_t c = 0; c < x.size(); ++c) {
      for (size_t k = 0; k < x[c].size(); ++k) {
        const double expected = Carried(x[c][k], floats);
        ASSERT_EQ(std::memcmp(&y[c][k], &expected, sizeof expected), 0)
            << (doubles ? "64-bit" : "32-bit") << ", channel " << c << ", sample " << k << ": "
            << x[c][k] << " -> " << y[c][k];
      }
    }
  }
}

// The first sample where `t` + `s` misses the input by more than the split's own
// rounding (from `from` on), or -1.
int FirstMiss(const std::vector<std::vector<double>>& x, const std::vector<std::vector<double>>& t,
              const std::vector<std::vector<double>>& s, int from, bool floats) {
  const double relative = floats ? 2e-6 : 1e-12;
  for (size_t c = 0; c < x.size(); ++c) {
    for (size_t k = static_cast<size_t>(from); k < x[c].size(); ++k) {
      const double input = Carried(x[c][k], floats);
      if (std::fabs(t[c][k] + s[c][k] - input) > relative * std::fabs(input) + (floats ? FLT_MIN : DBL_MIN))
        return static_cast<int>(k);
    }
  }
  return -1;
}

TEST_P(ShaperFormats, TheTwoPartsListenedToOnTwoInstancesAddUpToTheInput) {
  for (const bool doubles : {true, false}) {
    std::unique_ptr<HostedEffect> transient = Make(doubles), sustain = Make(doubles);
    Set(*transient, kListenId, static_cast<double>(Listen::kTransient));
    Set(*sustain, kListenId, static_cast<double>(Listen::kSustain));
    const bool floats = !doubles || !transient->CarriesDoubles();
    // Silence first, for as long as the switch over to a part takes, then the signal.
    const int settle = kRate / 10;
    auto x = Signal(transient->Inputs(), 2 * kRate);
    for (auto& channel : x) std::fill(channel.begin(), channel.begin() + settle, 0.0);
    // Each instance evaluates its gain curve directly until the table for its
    // settings is built in the background, and the two differ by the table's last
    // bits meanwhile: runs from a restart are tried until both read the table.
    int miss = 0;
    std::vector<std::vector<double>> t, s;
    for (int attempt = 0, wait_ms = 2; attempt < 12; ++attempt, wait_ms *= 2) {
      transient->Setup(kRate, kBlock, doubles);
      sustain->Setup(kRate, kBlock, doubles);
      t = Render(*transient, x, doubles);
      s = Render(*sustain, x, doubles);
      miss = FirstMiss(x, t, s, settle, floats);
      if (miss < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms, 500)));
    }
    EXPECT_EQ(miss, -1) << (doubles ? "64-bit" : "32-bit") << ": the parts miss the input at sample " << miss;
    double largest_part = 0.0;
    for (const auto& channel : t)
      for (double v : channel) largest_part = std::max(largest_part, std::fabs(v));
    EXPECT_GT(largest_part, 0.05) << "the transient part is silent: nothing was split";
  }
}

TEST_P(ShaperFormats, AnAutomatedGainJumpRampsWithoutAStep) {
  // Two instances listening to the sustained part of a sine; in one, Sustain Gain
  // jumps from 0 to +12 dB half way.
  std::unique_ptr<HostedEffect> effect = Make(true), reference = Make(true);
  for (HostedEffect* e : {effect.get(), reference.get()}) Set(*e, kListenId, static_cast<double>(Listen::kSustain));
  const bool floats = !effect->CarriesDoubles();
  constexpr double kAmplitude = 0.5, kFrequency = 100.0;
  const int frames = kRate / 2;
  std::vector<std::vector<double>> x(static_cast<size_t>(effect->Inputs()), std::vector<double>(frames));
  for (auto& channel : x)
    for (int k = 0; k < frames; ++k) channel[k] = kAmplitude * std::sin(2 * M_PI * kFrequency * k / kRate);
  auto out = Render(*effect, x, true, 0, frames / 2);
  Set(*effect, kSustainGainId, 12.0);
  const auto after = Render(*effect, x, true, frames / 2);
  const auto unchanged = Render(*reference, x, true);
  const double top = ShapeMix::PartGain(12.0);
  // The sustained part is at most the input: its own steps at the top gain, plus
  // the ramp's share of the jump.
  const double sine_step = kAmplitude * 2 * M_PI * kFrequency / kRate;
  const double ramp_step = kAmplitude * (top - 1) / (ShapeMix::kRampMilliseconds * kRate / 1000.0);
  const double allowed = 1.02 * (top * sine_step + ramp_step) + (floats ? 1e-6 : 0.0);
  for (size_t c = 0; c < x.size(); ++c) {
    out[c].insert(out[c].end(), after[c].begin(), after[c].end());
    double largest = 0.0;
    for (size_t k = 1; k < out[c].size(); ++k) largest = std::max(largest, std::fabs(out[c][k] - out[c][k - 1]));
    EXPECT_LE(largest, allowed) << "channel " << c;
    // And the gain arrived: the last 10 ms at +12 dB against the unchanged instance.
    double peak = 0.0, reference_peak = 0.0;
    for (int k = frames - kRate / 100; k < frames; ++k) {
      peak = std::max(peak, std::fabs(out[c][k]));
      reference_peak = std::max(reference_peak, std::fabs(unchanged[c][k]));
    }
    ASSERT_GT(reference_peak, 0.01) << "channel " << c << ": no sustained part";
    EXPECT_NEAR(peak / reference_peak, top, 0.01 * top) << "channel " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryShaper, ShaperFormats, ::testing::ValuesIn(Shapers()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture
