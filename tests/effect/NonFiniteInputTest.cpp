// Samples that are not numbers, infinities and huge ones, as upstream plug-ins emit
// now and then, through every plug-in of the family. One of them used to stay in the
// detector's recursions for good: the sustained part silent (or not a number) and the
// transient part the whole signal until the host reset the plug-in.
//
// What the plug-ins answer: a sample that is not finite is read as silence. The
// detector goes on as if it were 0, so that every other output sample is the one
// of the input with 0 there, bit for bit; a splitter's parts are 0 at that sample
// (both, so they add up to a silent one); a shaper, whose output is the input plus
// weighted parts, passes the sample on as it came. Huge finite samples leave every
// output and the detector finite, and are forgotten within a second.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BrindleFixture.h"
#include "effect/BrindleDescription.h"
#include "effect/BrindleParameters.h"
#include "effect/SplitGraph.h"
#include "framework/plug/ModuleContents.h"

namespace brindle_test {
namespace {

using Channels = std::vector<std::vector<double>>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Where the bad samples go, by channel: the first sample, both sides of a block
// boundary, inside a hit and in a quiet stretch.
struct Spot {
  size_t channel;
  size_t frame;
};
const Spot kSpots[] = {{0, 0}, {0, 511}, {0, 512}, {0, 9000}, {1, 9001}, {1, 30000}};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Splits(const plug::IPlugBase& plug) { return plug.OutputChannelCount() == 2 * plug.InputChannelCount(); }

Channels Input(int channels, int frames) {
  Channels in;
  for (int c = 0; c < channels; ++c) in.push_back(TestSignal(frames, 7 + static_cast<unsigned>(c)));
  return in;
}

// A plug-in as a host opens it, a shaper with Transient Gain at -6 dB and Sustain
// Gain at +3 dB (at the neutral settings its output is the input whatever the split
// does). Run with `ready` builds the gain table first.
class Opened {
 public:
  explicit Opened(const plug::PluginDescription& plugin) : host_(plug::CreateEffect(plugin)) {
    if (!Splits(Plug())) {
      for (const auto& [id, decibels] : {std::pair{kTransientGainId, -6.0}, std::pair{kSustainGainId, 3.0}})
        EXPECT_TRUE(Plug().SetParameterPlain(plug::ParameterIndexOfId(plugin, id), decibels));
    }
    // The restart settles the shapers' gains at once.
    host_.SetSampleRate(44100.0);
    host_.SetBlockSize(512);
  }
  plug::IPlugBase& Plug() { return host_.Plug(); }
  Channels Run(const Channels& in, bool ready = true) {
    if (ready) Plug().WaitForBackgroundWork();
    const size_t frames = in[0].size();
    Channels out(static_cast<size_t>(Plug().OutputChannelCount()), std::vector<double>(frames, 7.0));
    for (size_t start = 0; start < frames; start += 512) {
      const int n = static_cast<int>(std::min<size_t>(512, frames - start));
      std::vector<double*> ins, outs;
      for (const auto& c : in) ins.push_back(const_cast<double*>(c.data()) + start);
      for (auto& c : out) outs.push_back(c.data() + start);
      host_.Process(ins.data(), outs.data(), n);
    }
    return out;
  }

 private:
  plug::HeadlessHost host_;
};

TEST(NonFiniteInput, EveryPluginReadsABadSampleAsSilenceAndGoesOnAsIfItWere) {
  for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
    for (double bad : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(testing::Message() << plugin->effect_name << ", " << bad);
      Opened dirty(*plugin), clean(*plugin);
      const int inputs = dirty.Plug().InputChannelCount();
      Channels in = Input(inputs, 44100), zeroed = in;
      for (const Spot& spot : kSpots) {
        if (spot.channel >= in.size()) continue;
        in[spot.channel][spot.frame] = bad;
        zeroed[spot.channel][spot.frame] = 0.0;
      }
      const Channels got = dirty.Run(in), expected = clean.Run(zeroed);
      const bool splits = Splits(dirty.Plug());
      std::string departure;
      for (size_t o = 0; o < got.size() && departure.empty(); ++o) {
        const auto& x = in[o % static_cast<size_t>(inputs)];
        for (size_t k = 0; k < got[o].size(); ++k) {
          // A shaper passes the bad sample on; everything else is the zeroed input's.
          const double want = !splits && !std::isfinite(x[k]) ? x[k] : expected[o][k];
          if (SameBits(got[o][k], want) || (std::isnan(want) && std::isnan(got[o][k]))) continue;
          departure = "output " + std::to_string(o) + ", frame " + std::to_string(k) + ": " +
                      std::to_string(got[o][k]) + " instead of " + std::to_string(want);
          break;
        }
      }
      EXPECT_EQ(departure, "");
    }
  }
}

TEST(NonFiniteInput, BeforeTheGainTableIsBuiltTheSplittersPartsStayFinite) {
  // Right after activation the curve is evaluated directly (its table is built in
  // the background); a detector that was not a number made transient and sustain so for seconds.
  for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
    Opened opened(*plugin);
    if (!Splits(opened.Plug())) continue;
    SCOPED_TRACE(plugin->effect_name);
    const int inputs = opened.Plug().InputChannelCount();
    Channels in = Input(inputs, 2048);
    for (auto& channel : in) channel[3] = kNaN;
    const Channels out = opened.Run(in, false);
    for (size_t c = 0; c < in.size(); ++c) {
      const auto &x = in[c], &transient = out[c], &sustain = out[c + in.size()];
      for (size_t k = 0; k < x.size(); ++k) {
        if (std::isfinite(x[k])) {
          ASSERT_NEAR(transient[k] + sustain[k], x[k], 4e-16) << "channel " << c << ", frame " << k;
        } else {
          ASSERT_EQ(transient[k], 0.0) << "channel " << c << ", frame " << k;
          ASSERT_EQ(sustain[k], 0.0) << "channel " << c << ", frame " << k;
        }
      }
    }
  }
}

TEST(NonFiniteInput, HugeFiniteSamplesLeaveTheDetectorFiniteAndAreSoonForgotten) {
  // Squared, any magnitude above about 1.3e154 overflowed: the power was infinite, the
  // envelopes' difference not a number for good.
  const double huge[] = {1.4e154, -1e200, DBL_MAX, -DBL_MAX};
  constexpr int kFrames = 44100 * 3 / 2, kForgotten = 44100;  // at the default times
  for (int channels : {1, 2}) {
    for (double link : {0.0, 50.0, 100.0}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, link " << link);
      SplitGraph graph(channels, 44100.0, 512), clean_graph(channels, 44100.0, 512);
      for (SplitGraph* g : {&graph, &clean_graph}) {
        g->SetLink(link);
        g->WaitForGainTable();
      }
      Channels in = Input(channels, kFrames), clean = in;
      for (size_t i = 0; i < 4; ++i) in[0][100 + 700 * i] = huge[i];
      Channels transient = in, sustain = in, clean_transient = in, clean_sustain = in;
      for (size_t start = 0; start < kFrames; start += 512) {
        const int n = static_cast<int>(std::min<size_t>(512, kFrames - start));
        const double *x[2] = {}, *cx[2] = {};
        double *t[2] = {}, *s[2] = {}, *ct[2] = {}, *cs[2] = {};
        for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
          x[c] = in[c].data() + start;
          t[c] = transient[c].data() + start;
          s[c] = sustain[c].data() + start;
          cx[c] = clean[c].data() + start;
          ct[c] = clean_transient[c].data() + start;
          cs[c] = clean_sustain[c].data() + start;
        }
        graph.Process(x, t, s, n);
        clean_graph.Process(cx, ct, cs, n);
        for (int c = 0; c < channels; ++c) {
          for (int k = 0; k < n; ++k) {
            ASSERT_TRUE(std::isfinite(graph.Detector(c)[k])) << "channel " << c << ", frame " << start + k;
            ASSERT_TRUE(graph.Gains(c)[k] >= 0.0 && graph.Gains(c)[k] <= 1.0);
            const double xk = x[c][k], tk = t[c][k], sk = s[c][k];
            ASSERT_TRUE(std::isfinite(tk) && std::isfinite(sk));
            // (1 - g) x + g x, in a wider type: the sum of two halves of DBL_MAX may not fit.
            const long double sum = static_cast<long double>(tk) + static_cast<long double>(sk);
            ASSERT_LE(std::fabs(static_cast<double>(sum - xk)), 4e-16 * std::fabs(xk)) << start + k;
            if (start + static_cast<size_t>(k) < kForgotten) continue;
            ASSERT_NEAR(tk, ct[c][k], 1e-9) << "channel " << c << ", frame " << start + k;
            ASSERT_NEAR(sk, cs[c][k], 1e-9) << "channel " << c << ", frame " << start + k;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace brindle_test
