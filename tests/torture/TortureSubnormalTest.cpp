// Subnormal samples at the input of every plug-in of every module format: no
// output sample is subnormal, in either sample size, processing or bypassed, in
// place or not, and the outputs still add up to (or are bounded by) the input. Bypassed, every other sample passes
// bit for bit and a subnormal one leaves as a zero of its sign.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/torture/TortureSupport.h"

namespace torture {
namespace {

struct Case {
  SampleFormat format;
  bool bypassed;
  bool in_place;
};

const Case kCases[] = {
    {SampleFormat::kDouble, false, false},           {SampleFormat::kDouble, false, true},
    {SampleFormat::kDouble, true, false},            {SampleFormat::kDouble, true, true},
    {SampleFormat::kFloat, false, false},            {SampleFormat::kFloat, false, true},
    {SampleFormat::kFloat, true, false},             {SampleFormat::kFloat, true, true},
    {SampleFormat::kFloatAccumulating, false, false},
};

// Subnormals of both signs and several sizes among zeros of both signs and the
// smallest normal numbers, whose products with a gain are subnormal. An odd length,
// so that loops working several samples at a time meet a remainder.
template <typename Sample>
std::vector<Sample> TinyInput() {
  using Limits = std::numeric_limits<Sample>;
  const Sample values[] = {Limits::denorm_min(), -Limits::denorm_min(), Limits::min() / 3,
                           -Limits::min() / 1024, Limits::min() * Sample(0.999), Sample(0),
                           -Sample(0),            Limits::min(),         -Limits::min() * 3};
  std::vector<Sample> x(67);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = values[(k * 5 + k / 9) % 9];
  return x;
}

template <typename Sample>
bool SameBits(Sample a, Sample b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class TortureSubnormals : public ::testing::TestWithParam<HostedPlugin> {
 protected:
  // One block of `in` on every input channel through the case's path; `out` (one
  // array per output channel, holding `bias` before) comes back. In place, output
  // c shares input c's array.
  template <typename Sample>
  void Process(HostedEffect& effect, const Case& c, const std::vector<Sample>& in,
               std::vector<std::vector<Sample>>& out, const std::vector<double>& bias) {
    const int frames = static_cast<int>(in.size());
    out.assign(static_cast<size_t>(effect.Outputs()), std::vector<Sample>());
    for (size_t o = 0; o < out.size(); ++o) out[o].assign(in.size(), static_cast<Sample>(bias[o]));
    std::vector<std::vector<Sample>> inputs(static_cast<size_t>(effect.Inputs()), in);
    std::vector<Sample*> ins, outs;
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (c.in_place && i < out.size()) out[i] = in;
      ins.push_back(c.in_place && i < out.size() ? out[i].data() : inputs[i].data());
    }
    for (auto& channel : out) outs.push_back(channel.data());
    if constexpr (std::is_same_v<Sample, double>) {
      effect.ProcessDouble(ins.data(), outs.data(), frames);
    } else {
      effect.ProcessFloat(ins.data(), outs.data(), frames,
                          c.format == SampleFormat::kFloatAccumulating);
    }
  }

  template <typename Sample>
  void Check(const Case& c) {
    std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
    Count().instances.fetch_add(1, std::memory_order_relaxed);
    const bool doubles = c.format == SampleFormat::kDouble;
    effect->Setup(44100, 512, doubles);
    const bool accumulate = c.format == SampleFormat::kFloatAccumulating;
    if (accumulate && !effect->SupportsAccumulating()) return;
    if (c.bypassed && !effect->SetBypassed(true)) return;
    const bool floats = !doubles || !effect->CarriesDoubles();
    std::vector<double> bias(static_cast<size_t>(effect->Outputs()), 7e30);
    for (size_t o = 0; o < bias.size() && accumulate; ++o) bias[o] = o % 2 == 0 ? 0.25 : -0.5;
    const std::vector<double> no_bias(bias.size(), 0.0);
    std::vector<std::vector<Sample>> out;
    // A loud block first, so that the gains are well inside (0, 1) when the tiny
    // samples come, and the envelopes decay towards subnormal numbers after it.
    std::vector<Sample> loud(512);
    for (std::size_t k = 0; k < loud.size(); ++k) loud[k] = Sample(0.9 * std::sin(0.3 * k));
    Process(*effect, c, loud, out, bias);
    const std::vector<Sample> tiny = TinyInput<Sample>();
    const int frames = static_cast<int>(tiny.size());
    const std::vector<const Sample*> ins(static_cast<size_t>(effect->Inputs()), tiny.data());
    for (int block = 0; block < 3; ++block) {
      Process(*effect, c, tiny, out, bias);
      std::vector<const Sample*> outs;
      for (const auto& channel : out) outs.push_back(channel.data());
      const BadSample bad = FirstBadSample(*effect, ins.data(), outs.data(), frames, floats,
                                           accumulate ? bias : no_bias);
      ASSERT_EQ(bad.frame, -1) << "block " << block << ", sample " << bad.frame << " of channel "
                               << bad.channel << ": " << tiny[bad.frame];
      if (!c.bypassed || accumulate) continue;
      // Bypassed: each input to the output of its number, the other outputs silent.
      for (size_t o = 0; o < out.size(); ++o) {
        for (int k = 0; k < frames; ++k) {
          const bool subnormal = std::fpclassify(tiny[k]) == FP_SUBNORMAL;
          const Sample passed = subnormal ? std::copysign(Sample(0), tiny[k]) : tiny[k];
          const Sample expected = o < ins.size() ? passed : Sample(0);
          ASSERT_TRUE(SameBits(out[o][k], expected))
              << "output " << o << ", sample " << k << ": " << tiny[k] << " -> " << out[o][k];
        }
      }
    }
  }
};

TEST_P(TortureSubnormals, NoOutputIsSubnormalWhateverTheInput) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "format " << static_cast<int>(c.format)
                                      << (c.bypassed ? ", bypassed" : "")
                                      << (c.in_place ? ", in place" : ""));
    if (c.format == SampleFormat::kDouble) {
      Check<double>(c);
    } else {
      Check<float>(c);
    }
    ASSERT_FALSE(HasFatalFailure());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, TortureSubnormals, ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture
