// The effect's signal path, block by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effect/BrindleDescription.h"
#include "BrindleFixture.h"
#include "bench/filters/FusedReference.h"

namespace brindle_test {
namespace {

// All three vectors must be equally long, as input's size bounds the loop. A failed ASSERT leaves
// this helper but not the test that called it.
void ExpectOutputsAddUpToInput(const std::vector<double>& input,
                               const std::vector<double>& transient,
                               const std::vector<double>& sustain) {
  for (size_t k = 0; k < input.size(); ++k) {
    // (1 - g) x + g x, each product rounded once and the sum once.
    ASSERT_NEAR(transient[k] + sustain[k], input[k], 4e-16 * std::max(1.0, std::fabs(input[k])))
        << k;
  }
}

TEST_F(OpenedBrindle, OutputsAddUpToTheInputForEveryBlockSize) {
  const std::vector<double> input = TestSignal(20000);
  // Apart from 1 and 20000 none of these sizes divides the signal's length, so a shorter last
  // block is covered too. The sum holds for whatever gain the curve gives, which is why this test
  // need not wait for the gain table.
  for (int block : {1, 7, 64, 512, 4096, 20000}) {
    host.SetSampleRate(44100.0);  // restart the envelopes
    const Outputs out = Run(input, block);
    ExpectOutputsAddUpToInput(input, out.transient, out.sustain);
  }
}

TEST_F(OpenedBrindle, SameOutputWhateverTheBlocking) {
  const std::vector<double> input = TestSignal(10000);
  // The table is built in the background. Waiting first keeps both runs on the same gains, which
  // an exact comparison needs.
  effect.WaitForGainTable();
  const Outputs whole = Run(input, 10000);
  // Setting the rate again restarts the envelopes from 0; without it the second run would begin
  // from the state the first one left. 10000 frames make 270 blocks of 37 and one of 10.
  host.SetSampleRate(44100.0);
  const Outputs pieces = Run(input, 37);
  EXPECT_EQ(whole.transient, pieces.transient);
  EXPECT_EQ(whole.sustain, pieces.sustain);
}

TEST_F(OpenedBrindle, MatchesTheFusedArithmeticBitForBit) {
  const std::vector<double> input = TestSignal(30000);
  effect.WaitForGainTable();
  const Outputs out = Run(input, 512);
  // Nothing is set on the reference or on the effect, so both must stand for the default
  // parameters. The reference takes the signal in one call, the effect in blocks of 512.
  BrindleBench::FusedReference reference;
  std::vector<double> transient(input.size()), sustain(input.size());
  reference.process(input.data(), transient.data(), sustain.data(),
                    static_cast<std::int64_t>(input.size()));
  EXPECT_EQ(out.transient, transient);
  EXPECT_EQ(out.sustain, sustain);
}

TEST_F(OpenedBrindle, SilenceGivesExactZerosAndUnityGain) {
  const std::vector<double> silence(1000, 0.0);
  // The second round begins after noise and a Reset, so an envelope that kept some of the noise
  // would show as a gain other than 1.
  for (int round = 0; round < 2; ++round) {
    const Outputs out = Run(silence, 250);
    for (size_t k = 0; k < silence.size(); ++k) {
      ASSERT_EQ(out.transient[k], 0.0);
      ASSERT_EQ(out.sustain[k], 0.0);
    }
    // The curve's output array holds the latest block, so 250 gains can be checked here, not all
    // 1000.
    const double* gain = effect.GainCurve().get_output_array(0);
    for (int k = 0; k < 250; ++k) ASSERT_EQ(gain[k], 1.0) << k;
    // After noise and a Reset, silence is unity gain again.
    Run(TestSignal(3000), 512);
    host.SetSampleRate(44100.0);
  }
}

TEST_F(OpenedBrindle, StepFromSilenceToOne) {
  std::vector<double> input(44100, 1.0);
  std::fill(input.begin(), input.begin() + 100, 0.0);
  effect.WaitForGainTable();
  const Outputs out = Run(input, 512);
  // Searches the 1000 samples after the onset at sample 100.
  const double early = *std::max_element(out.transient.begin() + 100, out.transient.begin() + 1100);
  EXPECT_GT(early, 0.1);  // the onset goes to the transient output
  // As both envelopes settle on the same power, g tends to 1.
  EXPECT_LT(std::fabs(out.transient[22050]), std::fabs(out.transient[2000]));
  // The last sample comes 43999 after the onset, about 100 times the 441 samples of a 10 ms time
  // constant, so the envelopes have settled.
  EXPECT_LT(std::fabs(out.transient.back()), 1e-6);
  EXPECT_NEAR(out.sustain.back(), 1.0, 1e-6);
}

TEST_F(OpenedBrindle, EqualRatiosKeepEverythingSustained) {
  // At 100 % the fast attack equals the slow one and the slow release the fast one. The two
  // envelopes then move together, no onset stands out between them, and g stays at 1.
  effect.SetParameterFromText(kAttackRatio, "100");
  effect.SetParameterFromText(kReleaseRatio, "100");
  effect.WaitForGainTable();
  const std::vector<double> input = TestSignal(8000);
  const Outputs out = Run(input, 512);
  for (size_t k = 0; k < input.size(); ++k) ASSERT_NEAR(out.sustain[k], input[k], 1e-9);
}

TEST_F(OpenedBrindle, SameArrayAsInputAndOutput) {
  const std::vector<double> input = TestSignal(5000);
  effect.WaitForGainTable();
  const Outputs separate = Run(input, 512);
  host.SetSampleRate(44100.0);
  std::vector<double> shared = input, sustain(input.size());
  for (size_t start = 0; start < shared.size(); start += 512) {
    const int frames = static_cast<int>(std::min<size_t>(512, shared.size() - start));
    // The input array is also the transient output. An input sample overwritten before the sustain
    // output is computed from it would spoil the comparison with the separate run.
    host.Process(shared.data() + start, shared.data() + start, sustain.data() + start, frames);
  }
  EXPECT_EQ(shared, separate.transient);
  EXPECT_EQ(sustain, separate.sustain);
}

TEST_F(OpenedBrindle, ResetTwiceRestartsTheEnvelopesOnly) {
  const std::vector<double> input = TestSignal(6000);
  effect.SetParameterFromText(kAttack, "3");
  effect.WaitForGainTable();
  const double attack = effect.SlowEnvelope().get_attack();
  host.SetSampleRate(44100.0);
  const Outputs first = Run(input, 512);
  host.SetSampleRate(44100.0);
  // A second Reset in a row must change nothing: the setting of 3 ms stays and the envelopes start
  // from 0 as after a single one.
  host.SetSampleRate(44100.0);
  EXPECT_EQ(effect.SlowEnvelope().get_attack(), attack);
  const Outputs second = Run(input, 512);
  EXPECT_EQ(first.transient, second.transient);  // started again from 0
  EXPECT_EQ(first.sustain, second.sustain);
}

TEST_F(OpenedBrindle, RateChangeReconfiguresAndKeepsSumming) {
  host.SetSampleRate(96000.0);
  EXPECT_EQ(effect.TransientEndpoint().get_output_sampling_rate(), 96000);
  EXPECT_EQ(effect.PowerEstimator().get_memory(), std::exp(-1000.0 / (96000.0 * 10.0)));
  const std::vector<double> input = TestSignal(4000);
  const Outputs out = Run(input, 300);
  ExpectOutputsAddUpToInput(input, out.transient, out.sustain);
}

TEST_F(OpenedBrindle, FloatEntryAndUnconnectedChannels) {
  const std::vector<double> input = TestSignal(3000);
  std::vector<float> in(input.begin(), input.end()), t(3000), s(3000);
  float* inputs[] = {in.data()};
  float* outputs[] = {t.data(), s.data()};
  effect.SetBlockSize(256);
  // One call of 3000 frames against a block size of 256, so the effect has to cope with more
  // frames than it was told to expect.
  effect.ProcessFloat(inputs, outputs, 3000, false);
  for (size_t k = 0; k < in.size(); ++k) ASSERT_NEAR(t[k] + s[k], in[k], 1e-6);
  // No input array at all: silence in, silence out.
  effect.ProcessFloat(nullptr, outputs, 3000, false);
  // The array held the first call's samples, so zeros show that it was written and not just left
  // alone.
  EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](float v) { return v == 0.0f; }));
  // Only the sustain output connected.
  float* only_sustain[] = {nullptr, s.data()};
  effect.ProcessFloat(inputs, only_sustain, 3000, false);
  EXPECT_NE(s[100], 0.0f);
}

// Levels just above the smallest normal number, and subnormal ones, after a burst:
// the products with gains below 1 would be subnormal, and validators reject those.
TEST_F(OpenedBrindle, NoSubnormalOutputSamples) {
  effect.SetBlockSize(512);
  std::vector<double> input = TestSignal(6000);
  std::vector<float> finput(input.size());
  // Index k - 3000 stays below 3000, so each quiet sample is scaled from the unscaled burst and
  // not from one that is already tiny.
  for (size_t k = 3000; k < input.size(); ++k) {
    // The smallest normal double is about 2.2e-308. Factors just above it and far above it
    // alternate, and every third sample gets the subnormal 1e-310.
    const double scale = k % 2 ? 1e-300 : 3e-308;
    input[k] = (k % 3 ? scale : 1e-310) * input[k - 3000] * 5;
  }
  for (size_t k = 0; k < input.size(); ++k) {
    // Floats need factors of their own, around their smallest normal number of about 1.2e-38; the
    // doubles above would become 0 when converted.
    finput[k] = k < 3000 ? static_cast<float>(input[k])
                         : (k % 3 ? 2e-38f : 1e-40f) * static_cast<float>(input[k - 3000] * 5);
  }
  const Outputs out = Run(input, 512);
  std::vector<float> t(finput.size()), s(finput.size());
  float* inputs[] = {finput.data()};
  float* outputs[] = {t.data(), s.data()};
  effect.ProcessFloat(inputs, outputs, static_cast<int>(finput.size()), false);
  for (size_t k = 0; k < input.size(); ++k) {
    ASSERT_NE(std::fpclassify(out.transient[k]), FP_SUBNORMAL) << k;
    ASSERT_NE(std::fpclassify(out.sustain[k]), FP_SUBNORMAL) << k;
    // Classified as float on purpose: a subnormal float turned into a double is a normal number
    // and would pass unnoticed.
    ASSERT_NE(std::fpclassify(t[k]), FP_SUBNORMAL) << k;
    ASSERT_NE(std::fpclassify(s[k]), FP_SUBNORMAL) << k;
  }
}

TEST_F(OpenedBrindle, RendersAreRepeatableAfterWaitingForTheTable) {
  const std::vector<double> input = TestSignal(9000);
  // Each call makes its own host and effect, so no envelope state passes from one render to the
  // next. Slope and Softness leave their defaults before the wait, which then covers the table for
  // these settings.
  auto render = [&input] {
    plug::HeadlessHost other(std::make_unique<Brindle>());
    Brindle& e = *other.As<Brindle>();
    e.SetParameterFromText(kSlope, "4.5");
    e.SetParameterFromText(kSoftness, "-1");
    e.WaitForGainTable();
    EXPECT_FALSE(e.GainCurve().is_rebuild_running());
    std::vector<double> t(input.size()), s(input.size());
    other.Process(input.data(), t.data(), s.data(), static_cast<int>(input.size()));
    return t;
  };
  EXPECT_EQ(render(), render());
}

TEST(BrindleTables, InstancesAtTheSameSettingsShareOneTable) {
  plug::HeadlessHost first(std::make_unique<Brindle>()), second(std::make_unique<Brindle>());
  first.As<Brindle>()->WaitForGainTable();
  second.As<Brindle>()->WaitForGainTable();
  const double* table = first.As<Brindle>()->GainCurve().get_gain_table();
  // Without this check two null pointers would pass as a shared table.
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(second.As<Brindle>()->GainCurve().get_gain_table(), table);
  second.Plug().SetParameterFromText(kSlope, "3");
  second.As<Brindle>()->WaitForGainTable();
  EXPECT_NE(second.As<Brindle>()->GainCurve().get_gain_table(), table);
  // The second instance moved to another table; the first must still hold the shared one,
  // unchanged in place.
  EXPECT_EQ(first.As<Brindle>()->GainCurve().get_gain_table(), table);
}

TEST(BrindleTeardown, DestroyedWhileTheTableIsRebuilt) {
  for (int i = 0; i < 3; ++i) {
    auto effect = std::make_unique<Brindle>();
    // 0.9 maps to a slope of 1 + 0.81 * 9 = 8.29, away from the default of 2, so a new table is
    // needed. Nothing waits for it, which lets the destructor meet a rebuild in progress.
    effect->SetParameterFromHost(kSlope, 0.9);
    effect.reset();
  }
}

TEST(BrindleFactory, CreatePlugMakesABrindle) {
  std::unique_ptr<plug::IPlugBase> plug = plug::CreatePlug(kBrindleDescription);
  ASSERT_NE(plug, nullptr);
  // The factory returns the base type; the cast shows which class it made.
  EXPECT_NE(dynamic_cast<Brindle*>(plug.get()), nullptr);
}

}  // namespace
}  // namespace brindle_test
