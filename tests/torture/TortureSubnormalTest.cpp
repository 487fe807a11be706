// Subnormal samples at the input of every module format: no output sample is
// subnormal, in either sample size, processing or bypassed, in place or not, and
// the outputs still add up to the input. Bypassed, every other sample passes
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

class TortureSubnormals : public ::testing::TestWithParam<Interface> {
 protected:
  // One block of `in` through the case's path; `out0` and `out1` come back.
  template <typename Sample>
  void Process(HostedEffect& effect, const Case& c, const std::vector<Sample>& in,
               std::vector<Sample>& out0, std::vector<Sample>& out1, Sample bias0, Sample bias1) {
    const int frames = static_cast<int>(in.size());
    out0.assign(in.size(), bias0);
    out1.assign(in.size(), bias1);
    std::vector<Sample> input = in;
    if (c.in_place) out0 = in;
    Sample* source = c.in_place ? out0.data() : input.data();
    if constexpr (std::is_same_v<Sample, double>) {
      effect.ProcessDouble(source, out0.data(), out1.data(), frames);
    } else {
      effect.ProcessFloat(source, out0.data(), out1.data(), frames,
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
    const Sample bias0 = accumulate ? Sample(0.25) : Sample(7e30);
    const Sample bias1 = accumulate ? Sample(-0.5) : Sample(7e30);
    std::vector<Sample> out0, out1;
    // A loud block first, so that the gains are well inside (0, 1) when the tiny
    // samples come, and the envelopes decay towards subnormal numbers after it.
    std::vector<Sample> loud(512);
    for (std::size_t k = 0; k < loud.size(); ++k) loud[k] = Sample(0.9 * std::sin(0.3 * k));
    Process(*effect, c, loud, out0, out1, bias0, bias1);
    const std::vector<Sample> tiny = TinyInput<Sample>();
    const int frames = static_cast<int>(tiny.size());
    for (int block = 0; block < 3; ++block) {
      Process(*effect, c, tiny, out0, out1, bias0, bias1);
      int bad = -1;
      if constexpr (std::is_same_v<Sample, double>) {
        bad = FirstBadSample(tiny.data(), out0.data(), out1.data(), frames, floats);
      } else {
        bad = FirstBadSample(tiny.data(), out0.data(), out1.data(), frames,
                             accumulate ? bias0 : 0.0f, accumulate ? bias1 : 0.0f);
      }
      ASSERT_EQ(bad, -1) << "block " << block << ", sample " << bad << ": " << tiny[bad] << " -> "
                         << out0[bad] << " + " << out1[bad];
      if (!c.bypassed || accumulate) continue;
      for (int k = 0; k < frames; ++k) {
        const bool subnormal = std::fpclassify(tiny[k]) == FP_SUBNORMAL;
        const Sample expected = subnormal ? std::copysign(Sample(0), tiny[k]) : tiny[k];
        ASSERT_TRUE(SameBits(out0[k], expected))
            << "sample " << k << ": " << tiny[k] << " -> " << out0[k];
        ASSERT_EQ(out1[k], Sample(0)) << "sample " << k;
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

INSTANTIATE_TEST_SUITE_P(EveryModule, TortureSubnormals, ::testing::ValuesIn(AllInterfaces()),
                         [](const auto& info) { return InterfaceName(info.param); });

}  // namespace
}  // namespace torture
