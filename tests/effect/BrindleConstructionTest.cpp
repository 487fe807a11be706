// What a freshly constructed effect holds, and the filter settings its parameters give.
#include <gtest/gtest.h>

#include <cmath>

#include "BrindleVersion.h"
#include "BrindleFixture.h"
#include "effect/BrindleDescription.h"
#include "effect/TimeFactor.h"

namespace brindle_test {
namespace {

TEST(BrindleConstruction, ParametersAtTheirDefaults) {
  Brindle effect;
  // The loop below indexes eight parameters, so another count has to end the test here.
  ASSERT_EQ(effect.ParameterCount(), 8);
  struct Expected {
    const char* name;
    double value, minimum, maximum;
    const char* label;
    double shape;
  };
  // Rows stand in index order, which is also the order of the preset values. The value column
  // serves as both current value and default, since nothing has changed a parameter yet.
  const Expected table[] = {
      {"Power", 10, 0, 100, "ms", 2},          {"Attack", 10, 1, 100, "ms", 2},
      {"Attack Ratio", 10, 0.1, 100, "%", 1},  {"Release", 10, 1, 100, "ms", 2},
      {"Release Ratio", 100, 0.1, 100, "%", 1}, {"Threshold", -30, -60, -20, "dB", 1},
      {"Slope", 2, 1, 10, "-", 2},             {"Softness", -2, -4, 0, "-", 2}};
  for (int i = 0; i < 8; ++i) {
    const plug::PlugParameter* p = effect.ParameterAt(i);
    const Expected& e = table[i];
    EXPECT_EQ(p->Name(), e.name);
    EXPECT_EQ(p->CurrentValue(), e.value) << e.name;
    EXPECT_EQ(p->Default(), e.value) << e.name;
    EXPECT_EQ(p->Minimum(), e.minimum) << e.name;
    EXPECT_EQ(p->Maximum(), e.maximum) << e.name;
    EXPECT_EQ(p->Step(), 0.1) << e.name;
    EXPECT_EQ(p->Label(), e.label) << e.name;
    EXPECT_EQ(p->ShapeExponent(), e.shape) << e.name;
    EXPECT_EQ(p->DisplayPrecision(), 1) << e.name;
    EXPECT_EQ(p->GetType(), plug::PlugParameter::kTypeDouble);
    EXPECT_TRUE(p->CanAutomate());
  }
}

// Hosts store these in projects: they never change.
TEST(BrindleConstruction, ParameterIdentitiesArePinned) {
  Brindle effect;
  const char* const symbols[] = {"power",         "attack",    "attack_ratio", "release",
                                 "release_ratio", "threshold", "slope",        "softness"};
  for (int i = 0; i < 8; ++i) {
    // ID and index are the same number in this effect. MonoSplit in the family tests relies on
    // that when it casts a parameter index to an ID.
    EXPECT_EQ(effect.ParameterAt(i)->Id(), static_cast<std::uint32_t>(i));
    EXPECT_EQ(effect.ParameterAt(i)->Symbol(), symbols[i]);
  }
}

TEST(BrindleConstruction, PresetsNamedAndFilled) {
  Brindle effect;
  ASSERT_EQ(effect.PresetCount(), 2);
  EXPECT_EQ(effect.PresetAt(0)->name, "Serial Shaper");
  EXPECT_EQ(effect.PresetAt(1)->name, "Parallel Shaper");
  const double defaults[] = {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0};
  for (int slot = 0; slot < 2; ++slot) {
    const plug::PresetSlot* preset = effect.PresetAt(slot);
    EXPECT_TRUE(preset->initialised);
    // Eight doubles of 8 bytes each, in parameter order: parameter i starts at byte 8 * i, so
    // Threshold, index 5, is read from byte 40.
    ASSERT_EQ(preset->values.Size(), 64);
    for (int i = 0; i < 8; ++i) {
      // None of the defaults is 0, so a read that leaves v untouched fails the comparison.
      double v = 0;
      preset->values.GetDouble(&v, 8 * i);
      EXPECT_EQ(v, defaults[i]);
    }
  }
  EXPECT_EQ(effect.CurrentPresetIndex(), 0);
  effect.FillEmptyPresets();  // nothing left to fill
  EXPECT_EQ(effect.PresetAt(1)->name, "Parallel Shaper");
}

TEST(BrindleConstruction, GraphRunsAt44100WithTheTimeConstantsOfTheDefaults) {
  Brindle effect;
  EXPECT_EQ(effect.TransientEndpoint().get_output_sampling_rate(), 44100);
  EXPECT_EQ(effect.PowerEstimator().get_input_sampling_rate(), 44100);
  EXPECT_EQ(effect.GainCurve().get_output_sampling_rate(), 44100);
  EXPECT_EQ(effect.GraphSink().get_input_sampling_rate(), 44100);
  EXPECT_EQ(effect.GraphSink().get_output_sampling_rate(), 44100);
  ASSERT_EQ(effect.GraphSink().get_terminal_filters().size(), 2u);
  EXPECT_EQ(effect.GraphSink().get_terminal_filters()[0], &effect.TransientEndpoint());
  EXPECT_EQ(effect.SlowEnvelopeNegation().get_volume(), -1.0);
  // The memory for 10 ms at 44100 Hz is exp(-1000 / 441000), about 0.99773. The three-argument
  // form on the next line also takes a ratio in percent, which shortens the time: 10 % of 10 ms is
  // 1 ms.
  EXPECT_EQ(effect.PowerEstimator().get_memory(), TimeFactor(10.0, 44100.0));
  EXPECT_EQ(effect.FastEnvelope().get_attack(), TimeFactor(10.0, 10.0, 44100.0));
  // The curve takes the parameters' settings when the effect is made, before any
  // host opens it: -30 dB, slope 2, softness -2.
  EXPECT_DOUBLE_EQ(effect.GainCurve().get_inverse_threshold(), 1000.0);
  EXPECT_EQ(effect.GainCurve().get_ratio(), 2.0);
  // Softness is an exponent of ten: -2 becomes 0.01.
  EXPECT_DOUBLE_EQ(effect.GainCurve().get_softness(), 0.01);
}

TEST(BrindleConstruction, Description) {
  Brindle effect;
  const plug::PluginDescription& d = effect.Description();
  EXPECT_STREQ(d.effect_name, "Brindle");
  EXPECT_STREQ(d.product_name, "");
  EXPECT_STREQ(d.manufacturer_name, "Dunmarsh");
  EXPECT_EQ(d.version, BRINDLE_VERSION_CODE);
  // The decimal form gives minor and patch two digits each, so either of them reaching 100 would
  // run into the field above it.
  EXPECT_EQ(plug::DecimalVersion(d.version), BRINDLE_VERSION_MAJOR * 10000 + BRINDLE_VERSION_MINOR * 100 + BRINDLE_VERSION_PATCH);
  // Both identifiers stand here as literals, so an accidental change in the description fails
  // instead of being compared with itself.
  EXPECT_EQ(d.unique_id, 0x79767030);
  EXPECT_EQ(d.manufacturer_id, 0x446E7368);
  EXPECT_EQ(effect.InputChannelCount(), 1);
  EXPECT_EQ(effect.OutputChannelCount(), 2);
  EXPECT_TRUE(effect.LegalIO(1, -1));
  EXPECT_FALSE(effect.LegalIO(2, 2));
  EXPECT_EQ(d.latency, 0);
  EXPECT_FALSE(d.receives_midi || d.saves_state_as_chunks || d.instrument);
}

// A sample rate and the five smoothing factors expected there with all parameters at their
// defaults. Four of them agree because each stands for 10 ms at full ratio; fast_attack differs,
// as Attack Ratio is 10 % by default.
struct SetterValues {
  double rate;
  double memory, slow_attack, slow_release, fast_attack, fast_release;
};

class BrindleSetters : public OpenedBrindle, public ::testing::WithParamInterface<SetterValues> {};

TEST_P(BrindleSetters, AtTheDefaults) {
  const SetterValues& v = GetParam();
  host.SetSampleRate(v.rate);
  // Covers the path of a parameter change on top of the Reset. At the whole rates used here both
  // paths give the same factors; FractionalHostRate shows where they part.
  effect.NotifyAllParameters();
  // The expected values are written to ten decimals, and 5e-11 is half a unit of the last one.
  EXPECT_NEAR(effect.PowerEstimator().get_memory(), v.memory, 5e-11);
  EXPECT_NEAR(effect.SlowEnvelope().get_attack(), v.slow_attack, 5e-11);
  EXPECT_NEAR(effect.SlowEnvelope().get_release(), v.slow_release, 5e-11);
  EXPECT_NEAR(effect.FastEnvelope().get_attack(), v.fast_attack, 5e-11);
  EXPECT_NEAR(effect.FastEnvelope().get_release(), v.fast_release, 5e-11);
  // Exactly the formulas, in their order of operations.
  EXPECT_EQ(effect.PowerEstimator().get_memory(), std::exp(-1000.0 / (v.rate * 10.0)));
  // The grouping matters, since EXPECT_EQ allows no rounding difference and another order of the
  // products could change the last bit. At 44100 Hz the divisor is 10 * 44100 * 10 / 100 = 44100,
  // which gives 0.9775794253.
  EXPECT_EQ(effect.FastEnvelope().get_attack(), std::exp(-1000.0 / (((10.0 * v.rate) * 10.0) / 100.0)));
  EXPECT_EQ(effect.SlowEnvelope().get_release(), std::exp(-1000.0 / (((10.0 * v.rate) * 100.0) / 100.0)));
  // The threshold is a level of power, so -30 dB is 10^(-30 / 10) = 0.001, and the curve holds its
  // reciprocal, 1000.
  EXPECT_EQ(effect.GainCurve().get_inverse_threshold(), 1.0 / std::pow(10.0, -3.0));
  EXPECT_NEAR(1.0 / effect.GainCurve().get_inverse_threshold(), 0.001, 1e-18);
  EXPECT_EQ(effect.GainCurve().get_ratio(), 2.0);
  EXPECT_EQ(effect.GainCurve().get_softness(), std::pow(10.0, -2.0));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, BrindleSetters,
    ::testing::Values(SetterValues{44100.0, 0.9977349953, 0.9977349953, 0.9977349953, 0.9775794253,
                                   0.9977349953},
                      SetterValues{48000.0, 0.9979188353, 0.9979188353, 0.9979188353,
                                   std::exp(-1000.0 / 48000.0), 0.9979188353}));

// The steps build on each other: a value set early still holds in the later expectations. Attack
// Ratio acts on the fast envelope's attack and Release Ratio on the slow envelope's release, while
// the other two factors follow their times alone.
TEST_F(OpenedBrindle, EachParameterMovesItsSetters) {
  host.SetSampleRate(48000.0);
  const double fs = 48000.0;
  const double attack_before = effect.SlowEnvelope().get_attack();
  effect.SetParameterFromText(kAttackRatio, "50");
  EXPECT_EQ(effect.FastEnvelope().get_attack(), TimeFactor(10.0, 50.0, fs));
  EXPECT_EQ(effect.SlowEnvelope().get_attack(), attack_before);  // untouched

  const double release_before = effect.FastEnvelope().get_release();
  effect.SetParameterFromText(kReleaseRatio, "25");
  EXPECT_EQ(effect.SlowEnvelope().get_release(), TimeFactor(10.0, 25.0, fs));
  EXPECT_EQ(effect.FastEnvelope().get_release(), release_before);

  effect.SetParameterFromText(kAttack, "1");
  EXPECT_EQ(effect.SlowEnvelope().get_attack(), TimeFactor(1.0, fs));
  // The ratio of 50 % set above still applies, so the fast attack is 0.5 ms while the slow one is
  // 1 ms.
  EXPECT_EQ(effect.FastEnvelope().get_attack(), TimeFactor(1.0, 50.0, fs));

  effect.SetParameterFromText(kRelease, "40");
  EXPECT_EQ(effect.FastEnvelope().get_release(), TimeFactor(40.0, fs));
  // 25 % of 40 ms is 10 ms for the slow release; the fast release takes the full 40 ms.
  EXPECT_EQ(effect.SlowEnvelope().get_release(), TimeFactor(40.0, 25.0, fs));

  effect.SetParameterFromText(kPower, "0");
  // With a time of zero the exponent tends to minus infinity and the factor to 0, so the estimator
  // keeps nothing of earlier samples.
  EXPECT_EQ(effect.PowerEstimator().get_memory(), 0.0);

  effect.SetParameterFromText(kThreshold, "-60");
  EXPECT_EQ(effect.GainCurve().get_inverse_threshold(), 1.0 / std::pow(10.0, -6.0));
  effect.SetParameterFromText(kSlope, "10");
  EXPECT_EQ(effect.GainCurve().get_ratio(), 10.0);
  effect.SetParameterFromText(kSoftness, "0");
  EXPECT_EQ(effect.GainCurve().get_softness(), 1.0);
}

TEST_F(OpenedBrindle, ExtremeRatioGivesAnImmediateFastAttack) {
  effect.SetParameterFromText(kAttack, "1");
  effect.SetParameterFromText(kAttackRatio, "0.1");
  // 0.1 % of 1 ms is 0.0441 samples at 44100 Hz. The factor is exp(-1000 / 44.1), about
  // exp(-22.68), so nearly the whole step is taken in one sample.
  EXPECT_NEAR(effect.FastEnvelope().get_attack(), 1.42e-10, 0.01e-10);
}

TEST_F(OpenedBrindle, HostValuesOutsideZeroToOneNeverReachASetter) {
  // Host values are normalized. -0.5 is held at 0, which maps to the minimum of 0.1 %; below, 1.5
  // is held at 1, which maps to the slope's maximum of 10.
  effect.SetParameterFromHost(kAttackRatio, -0.5);
  EXPECT_EQ(effect.ParameterAt(kAttackRatio)->CurrentValue(), 0.1);
  EXPECT_EQ(effect.FastEnvelope().get_attack(), TimeFactor(10.0, 0.1, 44100.0));
  effect.SetParameterFromHost(kReleaseRatio, -3.0);
  EXPECT_EQ(effect.SlowEnvelope().get_release(), TimeFactor(10.0, 0.1, 44100.0));
  effect.SetParameterFromHost(kSlope, 1.5);
  EXPECT_EQ(effect.GainCurve().get_ratio(), 10.0);
  const double memory = effect.PowerEstimator().get_memory();
  // NaN compares false with both limits, so limiting alone need not catch it. The parameter and
  // its setter have to keep what they had.
  effect.SetParameterFromHost(kPower, std::nan(""));
  EXPECT_EQ(effect.ParameterAt(kPower)->CurrentValue(), 10.0);
  EXPECT_EQ(effect.PowerEstimator().get_memory(), memory);
}

TEST_F(OpenedBrindle, FractionalHostRate) {
  // Starting from another rate makes the next call a real change of rate, so the factors are
  // computed anew.
  host.SetSampleRate(48000.0);
  host.SetSampleRate(44100.5);
  EXPECT_EQ(effect.TransientEndpoint().get_output_sampling_rate(), 44100);
  // Reset uses the truncated rate ...
  EXPECT_EQ(effect.PowerEstimator().get_memory(), MemoryFactor(10.0, 44100.0));
  EXPECT_EQ(effect.FastEnvelope().get_attack(), TimeFactor(10.0, 10.0, 44100.0));
  // ... a parameter change the host's rate as it is.
  effect.SetParameterFromText(kPower, "10");
  EXPECT_EQ(effect.PowerEstimator().get_memory(), MemoryFactor(10.0, 44100.5));
  // The two rates give factors about 2.6e-8 apart. Were they equal, the checks around this one
  // could not tell which rate was used.
  EXPECT_NE(MemoryFactor(10.0, 44100.5), MemoryFactor(10.0, 44100.0));
  // A second Reset at the same truncated rate keeps that setting.
  host.SetSampleRate(44100.5);
  // Had this Reset computed the factor again, it would be back at the one for 44100.
  EXPECT_EQ(effect.PowerEstimator().get_memory(), MemoryFactor(10.0, 44100.5));
}

TEST_F(OpenedBrindle, DisplayTexts) {
  struct Case {
    int index;
    const char* text;
    const char* label;
  };
  const Case cases[] = {{kPower, "10.0", "ms"},     {kAttackRatio, "10.0", "%"},
                        {kReleaseRatio, "100.0", "%"}, {kThreshold, "-30.0", "dB"},
                        {kSlope, "2.0", "-"},        {kSoftness, "-2.0", "-"}};
  for (const Case& c : cases) {
    EXPECT_EQ(effect.ParameterDisplay(c.index), c.text);
    EXPECT_EQ(effect.ParameterLabel(c.index), c.label);
  }
  EXPECT_EQ(effect.ParameterDisplayNormalized(kAttack, 0.5), "25.8");  // 1 + 0.25 * 99
  // Threshold has shape 1, so the mapping is linear: -60 + 0.25 * 40 = -50. Attack above has shape
  // 2, which squares the normalized value first.
  EXPECT_EQ(effect.ParameterDisplayNormalized(kThreshold, 0.25), "-50.0");
  // The way back takes the root: 10 ms lies (10 - 1) / 99 along the range.
  EXPECT_NEAR(effect.GetParameterNormalized(kAttack), std::sqrt(9.0 / 99.0), 1e-15);
  EXPECT_EQ(effect.ParameterName(kReleaseRatio), "Release Ratio");
}

}  // namespace
}  // namespace brindle_test
