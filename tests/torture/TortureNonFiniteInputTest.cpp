// Input samples that are not numbers or infinite, and huge finite ones, through
// every plug-in of every module format, in both sample sizes, in place or not. A
// sample that is not finite is read as silence: every output is, bit for bit, what
// the input with 0 there gives, except that a shaper passes the sample itself on
// (its output is the input plus weighted parts); a splitter's parts are 0 there.
// So the split goes on at once after it. Huge 64-bit samples leave every output
// finite and the parts adding up to the input, and are forgotten within a second.
// The shapers run with their parts weighted: at the neutral settings their output
// is the input whatever the split does.
//
// A program of its own on the format-neutral test hosts alone, so that it runs on
// Windows too (scripts/windows.sh), on the formats there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "effect/BrindleParameters.h"
#include "tests/hosts/HostedEffect.h"

namespace torture {
namespace {

using Channels = std::vector<std::vector<double>>;

constexpr int kRate = 44100;
constexpr int kBlock = 512;

class TortureNonFiniteInput : public ::testing::TestWithParam<HostedPlugin> {
 protected:
  // A new instance; a shaper with Transient Gain at -6 dB and Sustain Gain at +3 dB.
  std::unique_ptr<HostedEffect> Make() {
    std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
    if (SplitsIntoParts(effect->Plugin())) return effect;
    for (const auto& [id, decibels] : {std::pair{kTransientGainId, -6.0}, std::pair{kSustainGainId, 3.0}}) {
      const int index = effect->IndexOfId(id);
      const plug::ParameterDescription& p = effect->Plugin().parameters[index];
      effect->Automate(index, std::pow((decibels - p.minimum) / (p.maximum - p.minimum), 1.0 / p.shape_exponent));
    }
    return effect;
  }
};

// Drum-like hits over a tone, different in each channel.
Channels Signal(int channels, int frames) {
  Channels x(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  for (int c = 0; c < channels; ++c) {
    for (int k = 0; k < frames; ++k) {
      const int since = (k + 1999 * c) % 8820;
      x[c][k] = 0.1 * std::sin(0.02 * (c + 1) * k) + (since < 800 ? 0.7 * std::exp(-since / 150.0) * std::sin(1.3 * k) : 0.0);
    }
  }
  return x;
}

// `in` through `effect` in blocks, in 64-bit or 32-bit samples, as doubles. In
// place, output c (of the first Inputs()) shares input c's array.
Channels Render(HostedEffect& effect, const Channels& in, bool doubles, bool in_place) {
  const int frames = static_cast<int>(in[0].size());
  const auto outputs = static_cast<size_t>(effect.Outputs());
  Channels out(outputs, std::vector<double>(static_cast<size_t>(frames)));
  std::vector<std::vector<double>> dx(in.size()), dy(outputs);
  std::vector<std::vector<float>> fx(in.size()), fy(outputs);
  for (int done = 0; done < frames; done += kBlock) {
    const int n = std::min(kBlock, frames - done);
    std::vector<double*> dxs, dys;
    std::vector<float*> fxs, fys;
    for (size_t c = 0; c < in.size(); ++c) {
      dx[c].assign(in[c].begin() + done, in[c].begin() + done + n);
      fx[c].assign(dx[c].begin(), dx[c].end());
      dxs.push_back(dx[c].data());
      fxs.push_back(fx[c].data());
    }
    for (size_t o = 0; o < outputs; ++o) {
      dy[o].assign(static_cast<size_t>(n), 7.0);
      fy[o].assign(static_cast<size_t>(n), 7.0f);
      const bool shared = in_place && o < in.size();
      dys.push_back(shared ? dx[o].data() : dy[o].data());
      fys.push_back(shared ? fx[o].data() : fy[o].data());
    }
    if (doubles) effect.ProcessDouble(dxs.data(), dys.data(), n);
    else effect.ProcessFloat(fxs.data(), fys.data(), n, false);
    for (size_t o = 0; o < outputs; ++o)
      for (int k = 0; k < n; ++k) out[o][done + k] = doubles ? dys[o][k] : fys[o][k];
  }
  return out;
}

// An output sample that breaks a rule, or frame -1.
struct BadSample {
  int frame = -1;
  int channel = -1;
};

// The first output sample that is not finite, or (a splitter's parts, output o
// belonging to input o mod inputs) where the parts miss their input by more than
// their rounding, or (a shaper) beyond its largest gains times the input.
BadSample FirstUnsound(const HostedEffect& effect, const Channels& in, const Channels& out) {
  const size_t inputs = in.size();
  const bool parts = SplitsIntoParts(effect.Plugin());
  constexpr double kLargestGain = 16.0;  // +12 dB twice
  for (size_t k = 0; k < in[0].size(); ++k) {
    for (size_t o = 0; o < out.size(); ++o) {
      const double x = in[o % inputs][k], y = out[o][k];
      if (!std::isfinite(y) || (!parts && std::fabs(y) > kLargestGain * std::fabs(x)))
        return {static_cast<int>(k), static_cast<int>(o)};
    }
    if (!parts) continue;
    for (size_t c = 0; c < inputs; ++c) {
      // In a wider type: two parts of a huge sample may not add up in doubles.
      const long double sum = static_cast<long double>(out[c][k]) + out[c + inputs][k];
      if (std::fabs(static_cast<double>(sum - in[c][k])) > 1e-12 * std::fabs(in[c][k]))
        return {static_cast<int>(k), static_cast<int>(c)};
    }
  }
  return {};
}

// Each instance evaluates its gain curve directly until the table for its settings
// is built in the background, and two instances differ meanwhile: `attempt` (runs
// from a restart, compared) is tried until it finds no bad sample, 12 times at most.
BadSample UntilBothReadTheTable(const std::function<BadSample()>& attempt) {
  BadSample bad;
  for (int i = 0, wait_ms = 2; i < 12; ++i, wait_ms *= 2) {
    bad = attempt();
    if (bad.frame < 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms, 500)));
  }
  return bad;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first output sample of `got` that is not what the rule above says, or -1.
BadSample FirstDeparture(const HostedEffect& effect, const Channels& in, const Channels& got,
                         const Channels& expected) {
  const bool parts = SplitsIntoParts(effect.Plugin());
  const size_t inputs = in.size();
  for (size_t o = 0; o < got.size(); ++o) {
    for (size_t k = 0; k < got[o].size(); ++k) {
      const double x = in[o % inputs][k];
      const double want = !parts && !std::isfinite(x) ? x : expected[o][k];
      const bool same = SameBits(got[o][k], want) || (std::isnan(want) && std::isnan(got[o][k]));
      if (!same) return {static_cast<int>(k), static_cast<int>(o)};
    }
  }
  return {};
}

TEST_P(TortureNonFiniteInput, ASampleThatIsNotFiniteIsReadAsSilence) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::unique_ptr<HostedEffect> dirty = Make(), clean = Make();
  const int inputs = dirty->Inputs();
  Channels in = Signal(inputs, kRate), zeroed = in;
  // The first sample, both sides of a block boundary, inside hits, in each channel.
  const struct {
    int channel, frame;
    double value;
  } spots[] = {{0, 0, nan}, {0, 511, inf}, {0, 512, -inf}, {0, 9000, nan}, {1, 9001, -inf}, {1, 20000, nan}};
  for (const auto& spot : spots) {
    if (spot.channel >= inputs) continue;
    in[spot.channel][spot.frame] = spot.value;
    zeroed[spot.channel][spot.frame] = 0.0;
  }
  for (const bool doubles : {true, false}) {
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(testing::Message() << (doubles ? "64-bit" : "32-bit") << (in_place ? ", in place" : ""));
      const BadSample bad = UntilBothReadTheTable([&] {
        dirty->Setup(kRate, kBlock, doubles);
        clean->Setup(kRate, kBlock, doubles);
        const Channels got = Render(*dirty, in, doubles, in_place);
        return FirstDeparture(*dirty, in, got, Render(*clean, zeroed, doubles, in_place));
      });
      EXPECT_EQ(bad.frame, -1) << "output " << bad.channel << " departs at frame " << bad.frame;
    }
  }
}

TEST_P(TortureNonFiniteInput, HugeSamplesLeaveEveryOutputFiniteAndAreSoonForgotten) {
  // Their squares overflowed before: the detector was not a number from then on.
  std::unique_ptr<HostedEffect> effect = Make(), clean = Make();
  if (!effect->CarriesDoubles()) GTEST_SKIP() << "32-bit samples only: a huge one arrives as an infinity";
  const double huge[] = {1.4e154, -1e200, 1e300, -1e307};
  const int frames = 3 * kRate / 2, forgotten = kRate;  // at the default times
  const Channels quiet = Signal(effect->Inputs(), frames);
  Channels in = quiet;
  for (size_t i = 0; i < 4; ++i) in[i % in.size()][100 + 900 * i] = huge[i];
  const BadSample bad = UntilBothReadTheTable([&] {
    effect->Setup(kRate, kBlock, true);
    clean->Setup(kRate, kBlock, true);
    const Channels out = Render(*effect, in, true, false), expected = Render(*clean, quiet, true, false);
    const BadSample unsound = FirstUnsound(*effect, in, out);
    if (unsound.frame >= 0) return unsound;
    for (size_t o = 0; o < out.size(); ++o) {
      for (int k = forgotten; k < frames; ++k) {
        if (std::fabs(out[o][k] - expected[o][k]) > 1e-9) return BadSample{k, static_cast<int>(o)};
      }
    }
    return BadSample{};
  });
  EXPECT_EQ(bad.frame, -1) << "output " << bad.channel << " unsound or not yet the clean one's at frame " << bad.frame;
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, TortureNonFiniteInput, ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture
