// The ten published parameters, their conversions and texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ParameterTest = Vst3EffectTest;

// Limits and default are plain values in the parameter's own units, not normalised ones. The
// position in the table is also the parameter's ID.
struct PublishedRange {
  const char* title;
  const char* units;
  double minimum;
  double maximum;
  double default_value;
};

// The effect's eight parameters as a host must see them, in published order after
// Preset and Bypass.
const PublishedRange kRanges[kEffectParameters] = {
    {"Power", "ms", 0.0, 100.0, 10.0},         {"Attack", "ms", 1.0, 100.0, 10.0},
    {"Attack Ratio", "%", 0.1, 100.0, 10.0},   {"Release", "ms", 1.0, 100.0, 10.0},
    {"Release Ratio", "%", 0.1, 100.0, 100.0}, {"Threshold", "dB", -60.0, -20.0, -30.0},
    {"Slope", "-", 1.0, 10.0, 2.0},            {"Softness", "-", -4.0, 0.0, -2.0},
};

// Copies unit by unit, which is right for the ASCII texts used here, and ends with a zero. The
// caller provides room for the text and that terminator.
void Widen(const char* text, TChar* out) {
  size_t i = 0;
  for (; text[i] != '\0'; ++i) out[i] = static_cast<TChar>(text[i]);
  out[i] = 0;
}

// Index and ID are different things: these two take indices 0 and 1 but carry their own IDs, which
// leaves IDs 0 to 7 to the effect's parameters.
TEST_F(ParameterTest, PresetAndBypassComeFirst) {
  IEditController* controller = effect_->controller;
  ASSERT_EQ(controller->getParameterCount(), 10);
  ParameterInfo info{};
  ASSERT_EQ(controller->getParameterInfo(0, &info), kResultOk);
  EXPECT_EQ(info.id, kPresetId);
  EXPECT_EQ(Narrow(info.title), "Preset");
  EXPECT_EQ(Narrow(info.units), "");
  EXPECT_EQ(info.stepCount, 1);  // two presets: one step between them
  EXPECT_EQ(info.defaultNormalizedValue, 0.0);
  EXPECT_EQ(info.flags, 0x8000);
  EXPECT_EQ(info.unitId, 0);

  ASSERT_EQ(controller->getParameterInfo(1, &info), kResultOk);
  EXPECT_EQ(info.id, kBypassId);
  EXPECT_EQ(Narrow(info.title), "Bypass");
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_EQ(info.defaultNormalizedValue, 0.0);
  EXPECT_EQ(info.flags, 0x10009);
  EXPECT_EQ(info.unitId, 0);
}

// The effect's parameters start at index 2 while their IDs start at 0, so Threshold, row 5 of the
// table, is asked for at index 7 and must answer ID 5.
TEST_F(ParameterTest, TheEightEffectParameters) {
  for (int i = 0; i < kEffectParameters; ++i) {
    const PublishedRange& range = kRanges[i];
    ParameterInfo info{};
    ASSERT_EQ(effect_->controller->getParameterInfo(2 + i, &info), kResultOk);
    EXPECT_EQ(info.id, static_cast<ParamID>(i));
    EXPECT_EQ(Narrow(info.title), range.title);
    EXPECT_EQ(Narrow(info.units), range.units);
    // A step count of 0 marks a continuous parameter, unlike the two switches before it.
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.flags, kCanAutomate);
    EXPECT_EQ(info.unitId, 0);
    // The module's own conversion takes the published default back to the plain
    // default exactly, and it is where a fresh instance stands.
    EXPECT_EQ(effect_->controller->normalizedParamToPlain(info.id, info.defaultNormalizedValue),
              range.default_value)
        << range.title;
    EXPECT_NEAR(info.defaultNormalizedValue, effect_->controller->getParamNormalized(info.id),
                1e-12)
        << range.title;
    // A host derives the range from the plain ends.
    EXPECT_DOUBLE_EQ(effect_->controller->normalizedParamToPlain(info.id, 0.0), range.minimum);
    // Both ends are checked through the conversion because the published info carries no plain
    // limits.
    EXPECT_DOUBLE_EQ(effect_->controller->normalizedParamToPlain(info.id, 1.0), range.maximum);
  }
  ParameterInfo info{};
  // Ten parameters make 0 to 9 the valid indices, so 10 is the first one past the end and -1 the
  // last one before the start. A null result pointer gets a different answer even at a valid
  // index.
  EXPECT_EQ(effect_->controller->getParameterInfo(10, &info), kResultFalse);
  EXPECT_EQ(effect_->controller->getParameterInfo(-1, &info), kResultFalse);
  EXPECT_EQ(effect_->controller->getParameterInfo(0, nullptr), kInvalidArgument);
}

TEST_F(ParameterTest, ShapedDefaultIsPublishedThroughTheShape) {
  // Power has shape exponent 2: its default 10 of 0..100 sits at sqrt(0.1), not 0.1.
  ParameterInfo info{};
  ASSERT_EQ(effect_->controller->getParameterInfo(2, &info), kResultOk);
  // The plain fraction is 10 / 100 = 0.1, and undoing the exponent 2 gives a square root, about
  // 0.3162. Publishing 0.1 would put the default at 0.1 squared of the range, which is 1 ms.
  EXPECT_NEAR(info.defaultNormalizedValue, std::sqrt(0.1), 1e-15);
}

TEST_F(ParameterTest, PlainAndNormalisedAreInverses) {
  IEditController* controller = effect_->controller;
  for (ParamID id = 0; id < kEffectParameters; ++id) {
    // The ends are included because clamping acts there, and the inner points show the curve of
    // shaped parameters.
    for (double n : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
      const double plain = controller->normalizedParamToPlain(id, n);
      // A small tolerance is allowed since the way there and back goes through rounded arithmetic.
      EXPECT_NEAR(controller->plainParamToNormalized(id, plain), n, 1e-12) << id << " " << n;
    }
  }
  // Power: shape 2, so n = 0.5 is a quarter of the way up.
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(0, 0.5), 25.0);
  // The way back: 25 / 100 = 0.25, and its square root is 0.5.
  EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(0, 25.0), 0.5);
  // Plain values outside the range read back as the ends.
  EXPECT_EQ(controller->plainParamToNormalized(5, -100.0), 0.0);
  // ID 5 is Threshold, -60 to -20 dB, so 0 dB lies above the range and -100 dB below it.
  EXPECT_EQ(controller->plainParamToNormalized(5, 0.0), 1.0);
  // IDs the effect does not have pass values through.
  EXPECT_EQ(controller->plainParamToNormalized(12345, 0.3), 0.3);
  EXPECT_EQ(controller->normalizedParamToPlain(12345, 0.3), 0.3);
  // Bypass has no plain range of its own, so its two positions come back as they are.
  EXPECT_EQ(controller->normalizedParamToPlain(kBypassId, 1.0), 1.0);
  EXPECT_EQ(controller->normalizedParamToPlain(kBypassId, 0.0), 0.0);
}

TEST_F(ParameterTest, SetAndGetNormalised) {
  IEditController* controller = effect_->controller;
  EXPECT_EQ(controller->setParamNormalized(5, 0.25), kResultOk);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(5), 0.25);
  // Out-of-range values are clamped into [0, 1].
  EXPECT_EQ(controller->setParamNormalized(2, -0.5), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(2), 0.0);
  EXPECT_EQ(controller->setParamNormalized(2, 7.0), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(2), 1.0);
  EXPECT_NE(controller->setParamNormalized(3, std::nan("")), kResultOk);
  EXPECT_EQ(controller->setParamNormalized(kBypassId, 1.0), kResultFalse);
  // The Preset parameter set on the controller chooses its preset (the second
  // of two at 0.5), which sets every parameter to the preset's values.
  EXPECT_EQ(controller->setParamNormalized(kPresetId, 0.5), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(5), 0.75);
  EXPECT_EQ(controller->setParamNormalized(8, 0.5), kResultFalse);
  EXPECT_EQ(controller->getParamNormalized(8), 0.0);
  EXPECT_EQ(controller->getParamNormalized(kPresetId), 0.0);
  EXPECT_EQ(controller->getParamNormalized(kBypassId), 0.0);
}

TEST_F(ParameterTest, ValueToText) {
  IEditController* controller = effect_->controller;
  TChar text[128];
  // Threshold is linear: -60 + 0.75 * 40 = -30. The text has one decimal and no unit.
  ASSERT_EQ(controller->getParamStringByValue(5, 0.75, text), kResultOk);
  EXPECT_EQ(Narrow(text), "-30.0");
  // Power is shaped, so the text must come from the converted value: 0.5 squared times 100 is 25,
  // not 50.
  ASSERT_EQ(controller->getParamStringByValue(0, 0.5, text), kResultOk);
  EXPECT_EQ(Narrow(text), "25.0");
  // Bypass has no text for its values, although the opposite direction does accept words for it.
  EXPECT_EQ(controller->getParamStringByValue(kBypassId, 1.0, text), kResultFalse);
  EXPECT_EQ(controller->getParamStringByValue(99, 0.5, text), kResultFalse);
  EXPECT_EQ(controller->getParamStringByValue(0, 0.5, nullptr), kInvalidArgument);
}

TEST_F(ParameterTest, TextToValue) {
  IEditController* controller = effect_->controller;
  TChar text[128];
  double value = -1.0;
  Widen("-30", text);
  // The text is a plain value, and the result is normalised: (-30 + 60) / 40 = 0.75.
  ASSERT_EQ(controller->getParamValueByString(5, text, &value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.75);
  // A unit after the number, as a host may send back from its display, does not spoil the reading.
  Widen("25.0 ms", text);
  ASSERT_EQ(controller->getParamValueByString(0, text, &value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.5);
  Widen("1000", text);  // clamped to the maximum
  ASSERT_EQ(controller->getParamValueByString(0, text, &value), kResultOk);
  EXPECT_EQ(value, 1.0);
  Widen("on", text);
  ASSERT_EQ(controller->getParamValueByString(kBypassId, text, &value), kResultOk);
  EXPECT_EQ(value, 1.0);
  // The marker lies outside 0 to 1, so the check after the loop shows that refused texts leave the
  // caller's value untouched.
  value = -1.0;
  for (const char* garbage : {"", "abc", "nan", "--3"}) {
    Widen(garbage, text);
    EXPECT_EQ(controller->getParamValueByString(5, text, &value), kResultFalse) << garbage;
  }
  EXPECT_EQ(value, -1.0);
  // The text is a good number, so the answer below can only come from the unknown ID, and the two
  // after it from the null pointers.
  Widen("5", text);
  EXPECT_EQ(controller->getParamValueByString(42, text, &value), kResultFalse);
  EXPECT_EQ(controller->getParamValueByString(5, nullptr, &value), kInvalidArgument);
  EXPECT_EQ(controller->getParamValueByString(5, text, nullptr), kInvalidArgument);
  // A text of 128 units without a terminator is read up to its end, never beyond.
  for (TChar& unit : text) unit = '7';
  // 128 sevens make a number near 7.8e127, still finite as a double, which is then clamped to the
  // top of the range.
  EXPECT_EQ(controller->getParamValueByString(5, text, &value), kResultOk);
  EXPECT_EQ(value, 1.0);
}

}  // namespace
}  // namespace vst3test
