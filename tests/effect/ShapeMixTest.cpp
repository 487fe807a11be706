// Recombining a split with gains per part, ramps and Listen cross-fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "BrindleFixture.h"
#include "effect/ShapeMix.h"
#include "effect/SplitGraph.h"

namespace brindle_test {
namespace {

using Signal = std::vector<double>;

bool SameBits(const Signal& a, const Signal& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct Parts {
  Signal x, t, s;
};

// A real split of the test signal.
Parts SplitOf(const Signal& x) {
  SplitGraph graph(1, 44100.0, 512);
  graph.WaitForGainTable();
  Parts parts{x, Signal(x.size()), Signal(x.size())};
  for (size_t start = 0; start < x.size(); start += 512) {
    const int n = static_cast<int>(std::min<size_t>(512, x.size() - start));
    const double* in[] = {x.data() + start};
    double* t[] = {parts.t.data() + start};
    double* s[] = {parts.s.data() + start};
    graph.Process(in, t, s, n);
  }
  return parts;
}

// One channel through `mix` in blocks of `block`; `between(k)` runs before the block
// starting at frame k.
Signal Mix(ShapeMix& mix, const Parts& parts, int block, const std::function<void(size_t)>& between = nullptr) {
  Signal y(parts.x.size());
  for (size_t start = 0; start < y.size(); start += static_cast<size_t>(block)) {
    if (between) between(start);
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), y.size() - start));
    const double* x[] = {parts.x.data() + start};
    const double* t[] = {parts.t.data() + start};
    const double* s[] = {parts.s.data() + start};
    double* out[] = {y.data() + start};
    mix.Process(x, t, s, out, n);
  }
  return y;
}

double LargestStep(const Signal& y) {
  double step = 0.0;
  for (size_t k = 1; k < y.size(); ++k) step = std::max(step, std::fabs(y[k] - y[k - 1]));
  return step;
}

TEST(ShapeMix, UnityGainsGiveTheInputBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Parts that a neutral mix must not touch the input with, signs of zero; a
  // subnormal sample leaves as a zero of its sign, as from every other copy.
  const Parts odd{{-0.0, 0.0, 1e-310, -3.5, 1e300, -1e-310}, {nan, 1.0, -inf, 0.5, 1e300, -0.0}, {inf, -0.0, 2.0, nan, 1e300, 0.0}};
  ShapeMix mix(1, 44100.0);
  EXPECT_TRUE(SameBits(Mix(mix, odd, 4), {-0.0, 0.0, 0.0, -3.5, 1e300, -0.0}));

  // A float stream through the split and the mix comes back as it went in, also after
  // gains went away and came back (the ramps land on 1 exactly).
  const Signal signal = TestSignal(6000);
  std::vector<float> stream(signal.begin(), signal.end());
  const Parts parts = SplitOf(Signal(stream.begin(), stream.end()));
  const Signal y = Mix(mix, parts, 64, [&](size_t k) {
    if (k == 512) mix.SetTransientGain(9.0);
    if (k == 1024) mix.SetTransientGain(0.0);
  });
  for (size_t k = 2048; k < stream.size(); ++k) {
    const float back = static_cast<float>(y[k]);
    ASSERT_EQ(std::memcmp(&back, &stream[k], sizeof(float)), 0) << k;
  }
}

TEST(ShapeMix, ListenedPartsAddUpAsTheSplitDoes) {
  const Parts parts = SplitOf(TestSignal(8000));
  ShapeMix transient(1, 44100.0), sustain(1, 44100.0);
  transient.SetListen(Listen::kTransient);
  sustain.SetListen(Listen::kSustain);
  transient.Settle();
  sustain.Settle();
  const Signal t = Mix(transient, parts, 256), s = Mix(sustain, parts, 256);
  EXPECT_TRUE(SameBits(t, parts.t));
  EXPECT_TRUE(SameBits(s, parts.s));
}

TEST(ShapeMix, RemovedPartIsExactlyZero) {
  EXPECT_EQ(ShapeMix::PartGain(ShapeMix::kPartRemovedDecibels), 0.0);
  EXPECT_EQ(ShapeMix::PartGain(-80.0), 0.0);
  EXPECT_GT(ShapeMix::PartGain(-59.9), 0.0);
  EXPECT_EQ(ShapeMix::PartGain(0.0), 1.0);
  EXPECT_EQ(ShapeMix::OutputGain(0.0), 1.0);

  const Parts parts = SplitOf(TestSignal(4000));
  ShapeMix listen(1, 44100.0), mix(1, 44100.0);
  listen.SetListen(Listen::kTransient);
  for (ShapeMix* m : {&listen, &mix}) {
    m->SetTransientGain(-60.0);
    m->Settle();
  }
  for (double y : Mix(listen, parts, 128)) ASSERT_EQ(y, 0.0);
  // In the mix the sustained part is left, as exactly as the split adds up.
  const Signal y = Mix(mix, parts, 128);
  for (size_t k = 0; k < y.size(); ++k) {
    ASSERT_NEAR(y[k], parts.s[k], 4e-16 * std::max(1.0, std::fabs(parts.x[k]))) << k;
  }
}

// A tone split into fixed shares, so that every setting is one overall gain on it. Its
// period is 100 frames: every multiple of 100 is a peak, where a jump would be largest.
struct ToneParts : ::testing::Test {
  static constexpr double kAmplitude = 0.5, kTransientShare = 0.3;
  ToneParts() {
    for (int k = 0; k < 8000; ++k) {
      const double x = kAmplitude * std::cos(2.0 * M_PI * 441.0 * k / 44100.0);
      tone.x.push_back(x);
      tone.t.push_back(kTransientShare * x);
      tone.s.push_back(x - kTransientShare * x);
    }
  }
  Parts tone;
};

struct GainEvent {
  size_t frame;
  int which;  // 0 transient, 1 sustain, 2 output
  double decibels;
};
struct GainJumpCase {
  const char* name;
  Listen listen;
  std::vector<GainEvent> events;
};

TEST_F(ToneParts, GainJumpsRampWithoutSteps) {
  const GainJumpCase cases[] = {
      {"transient up", Listen::kMix, {{1000, 0, 12.0}}},
      {"sustain removed", Listen::kMix, {{1000, 1, -60.0}}},
      {"output full range", Listen::kMix, {{0, 2, -24.0}, {1000, 2, 12.0}}},
      {"listened transient removed", Listen::kTransient, {{0, 0, 12.0}, {1000, 0, -60.0}}},
      {"turned back mid-ramp", Listen::kMix, {{1000, 0, 12.0}, {1400, 0, -20.0}}},
  };
  for (const GainJumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeMix mix(1, 44100.0);
    mix.SetListen(c.listen);
    const auto set = [&mix](const GainEvent& e) {
      if (e.which == 0) mix.SetTransientGain(e.decibels);
      if (e.which == 1) mix.SetSustainGain(e.decibels);
      if (e.which == 2) mix.SetOutputGain(e.decibels);
    };
    // The overall gain on the tone over every state the events pass through.
    double g[3] = {1.0, 1.0, 1.0}, lowest = 1e9, highest = 0.0;
    const auto overall = [&] {
      const double a = kTransientShare;
      const double part = c.listen == Listen::kMix ? 1.0 + (g[0] - 1.0) * a + (g[1] - 1.0) * (1.0 - a)
                          : c.listen == Listen::kTransient ? g[0] * a
                                                                : g[1] * (1.0 - a);
      lowest = std::min(lowest, g[2] * part);
      highest = std::max(highest, g[2] * part);
    };
    overall();
    for (const GainEvent& e : c.events) {
      g[e.which] = e.which == 2 ? ShapeMix::OutputGain(e.decibels) : ShapeMix::PartGain(e.decibels);
      overall();
    }
    if (c.events.front().frame == 0) {
      set(c.events.front());
      mix.Settle();
    }
    const Signal y = Mix(mix, tone, 100, [&](size_t k) {
      for (const GainEvent& e : c.events) {
        if (e.frame == k && k > 0) set(e);
      }
    });
    // The tone's own step at the largest gain, plus the ramp's share of the change.
    const double tone_step = LargestStep(tone.x);
    const double allowed = highest * tone_step + (highest - lowest) / mix.RampFrames() * kAmplitude;
    EXPECT_LE(LargestStep(y), allowed * (1.0 + 1e-9));

    // Once the last ramp is over, exactly what a mix at rest at the targets gives.
    ShapeMix settled(1, 44100.0);
    settled.SetListen(c.listen);
    for (const GainEvent& e : c.events) {
      if (e.which == 0) settled.SetTransientGain(e.decibels);
      if (e.which == 1) settled.SetSustainGain(e.decibels);
      if (e.which == 2) settled.SetOutputGain(e.decibels);
    }
    settled.Settle();
    const size_t rest = c.events.back().frame + static_cast<size_t>(mix.RampFrames());
    const Signal reference = Mix(settled, tone, 100);
    EXPECT_TRUE(SameBits(Signal(y.begin() + rest, y.end()), Signal(reference.begin() + rest, reference.end())));
  }
}

TEST(ShapeMix, ListenSwitchesCrossFade) {
  // Steady parts: what each Listen gives is a constant, so every step comes from the
  // cross-fade. x = t = s = 1 checks that the weights sum to 1 throughout.
  const struct {
    double x, t, s;
  } levels[] = {{1.0, 0.3, 0.7}, {1.0, 1.0, 1.0}};
  for (const auto& level : levels) {
    const Parts steady{Signal(6000, level.x), Signal(6000, level.t), Signal(6000, level.s)};
    ShapeMix mix(1, 44100.0);
    const int n = mix.RampFrames();
    ASSERT_GT(n, 450);
    const Signal y = Mix(mix, steady, 50, [&](size_t k) {
      if (k == 1000) mix.SetListen(Listen::kTransient);
      if (k == 1450) mix.SetListen(Listen::kSustain);  // mid-fade
      if (k == 3500) mix.SetListen(Listen::kMix);
    });
    const double low = std::min({level.x, level.t, level.s}), high = std::max({level.x, level.t, level.s});
    EXPECT_LE(LargestStep(y), (high - low) / n * (1.0 + 1e-9) + 1e-15);
    for (double v : y) {
      ASSERT_GE(v, low - 1e-15);
      ASSERT_LE(v, high + 1e-15);
    }
    // At rest the weights are exactly 1 and 0.
    EXPECT_EQ(y[999], level.x);
    EXPECT_EQ(y[3499], level.s);
    EXPECT_EQ(y.back(), level.x);
  }
}

}  // namespace
}  // namespace brindle_test
