/*
 * Exercises a single parameter: its mapping between plain values and normalised positions, its
 * clamping, and its conversion to and from text. Positions pass through a shape exponent, so with
 * minimum 1, maximum 100 and exponent 2 a position n stands for 1 + 99 * n * n. Setting a value
 * clamps it into the range, while parsing text only converts and may return a number outside it.
 * One test switches the numeric locale of the whole process and has to put it back.
 */
#include "framework/plug/PlugParameter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace plug {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The common subject: value 10 on [1, 100] with a squared shape, so that a conversion which skips
// the exponent gives a visibly different number.
PlugParameter Shaped() {
  PlugParameter p;
  p.DefineDouble("Attack", 10.0, 1.0, 100.0, 0.1, "ms");
  p.SetShapeExponent(2.0);
  return p;
}

TEST(PlugParameter, FreshParameterIsUnitRangeWithStepOne) {
  const PlugParameter p;
  EXPECT_EQ(p.CurrentValue(), 0.0);
  EXPECT_EQ(p.Minimum(), 0.0);
  EXPECT_EQ(p.Maximum(), 1.0);
  EXPECT_EQ(p.Step(), 1.0);
  EXPECT_EQ(p.ShapeExponent(), 1.0);
}

TEST(PlugParameter, DefineDoubleSetsValueToDefaultAndPrecisionFromStep) {
  struct Case {
    double step;
    int precision;
  };
  // The precision is the number of decimals needed to write the step, up to six: 0.25 needs two, 5
  // needs none, and 1e-9 stops at the cap.
  const Case cases[] = {{0.1, 1}, {1.0, 0}, {0.01, 2}, {0.25, 2}, {0.001, 3}, {1e-9, 6}, {5, 0}};
  for (const Case& c : cases) {
    PlugParameter p;
    p.DefineDouble("Name", 3.0, 0.0, 10.0, c.step, "u");
    EXPECT_EQ(p.DisplayPrecision(), c.precision) << c.step;
    EXPECT_EQ(p.CurrentValue(), 3.0);
    EXPECT_EQ(p.Default(), 3.0);
    EXPECT_EQ(p.GetType(), PlugParameter::kTypeDouble);
    EXPECT_EQ(p.ShapeExponent(), 1.0);
  }
}

TEST(PlugParameter, NamesAndLabelsAreCutAt31Characters) {
  PlugParameter p;
  const std::string long_text(40, 'x');
  p.DefineDouble(long_text.c_str(), 0, 0, 1, 0.1, long_text.c_str());
  EXPECT_EQ(p.Name().size(), 31u);
  EXPECT_EQ(p.Label().size(), 31u);
}

TEST(PlugParameter, ShapedNormalisation) {
  PlugParameter p = Shaped();
  // (10 - 1) / (100 - 1) is 9/99, and the square root undoes the exponent of 2.
  EXPECT_NEAR(p.GetNormalized(), std::sqrt(9.0 / 99.0), 1e-15);
  EXPECT_NEAR(p.GetNormalized(), 0.3015, 1e-4);
  // 1 + 99 * 0.0625 is exactly 7.1875. The step of 0.1 does not round it to 7.2.
  EXPECT_EQ(p.NormalizedToPlain(0.25), 7.1875);
  ASSERT_TRUE(p.SetNormalized(0.25));
  EXPECT_EQ(p.CurrentValue(), 7.1875);
}

TEST(PlugParameter, PlainValuesOutsideTheRangeReadBackAsZeroOrOne) {
  const PlugParameter p = Shaped();
  EXPECT_EQ(p.PlainToNormalized(-50.0), 0.0);
  EXPECT_EQ(p.PlainToNormalized(1000.0), 1.0);
  EXPECT_EQ(p.PlainToNormalized(kNaN), 0.0);
}

TEST(PlugParameter, NormalisedValuesOutsideZeroToOneAreClampedAndNaNIgnored) {
  struct Case {
    double normalized;
    double plain;
  };
  // Clamping has to come before the power: -0.5 squared is 0.25, which would give 25.75 instead of
  // the minimum.
  const Case cases[] = {{1.0000001, 100.0}, {7.0, 100.0}, {-0.5, 1.0}, {-1e300, 1.0},
                        {std::numeric_limits<double>::infinity(), 100.0}};
  for (const Case& c : cases) {
    PlugParameter p = Shaped();
    EXPECT_TRUE(p.SetNormalized(c.normalized));
    EXPECT_EQ(p.CurrentValue(), c.plain) << c.normalized;
  }
  PlugParameter p = Shaped();
  // NaN has no nearest end of the range, so both setters refuse it and the value stays at 10.
  EXPECT_FALSE(p.SetNormalized(kNaN));
  EXPECT_FALSE(p.Set(kNaN));
  EXPECT_EQ(p.CurrentValue(), 10.0);
}

TEST(PlugParameter, SetClampsPlainValuesIntoTheRangeWithoutStepRounding) {
  PlugParameter p = Shaped();
  p.Set(0.0);
  EXPECT_EQ(p.CurrentValue(), 1.0);
  p.Set(500.0);
  EXPECT_EQ(p.CurrentValue(), 100.0);
  // 12.345 lies between two steps of 0.1 and is kept unrounded.
  p.Set(12.345);
  EXPECT_EQ(p.CurrentValue(), 12.345);
}

TEST(PlugParameter, SteppedTypesRoundToTheStep) {
  PlugParameter p;
  p.DefineInt("Count", 2, 0, 10);
  // On 0 to 10 the position 0.26 is 2.6 and rounds to 3, while 0.24 is 2.4 and rounds to 2.
  EXPECT_EQ(p.NormalizedToPlain(0.26), 3.0);
  EXPECT_EQ(p.NormalizedToPlain(0.24), 2.0);
  EXPECT_EQ(p.NormalizedToPlain(1.0), 10.0);
  PlugParameter b;
  b.DefineBool("On", false);
  EXPECT_EQ(b.NormalizedToPlain(0.6), 1.0);
  EXPECT_EQ(b.GetType(), PlugParameter::kTypeBool);
}

TEST(PlugParameter, InvalidShapeExponentsAreIgnored) {
  PlugParameter p = Shaped();
  // An exponent of zero would send every position to the same value, and a negative one would
  // divide by zero at position 0. The earlier exponent stays in force.
  for (double e : {0.0, -1.0, kNaN, std::numeric_limits<double>::infinity()}) {
    p.SetShapeExponent(e);
    EXPECT_EQ(p.ShapeExponent(), 2.0);
  }
}

TEST(PlugParameter, FormatsWithItsPrecision) {
  PlugParameter threshold;
  threshold.DefineDouble("Threshold", -30.0, -60.0, -20.0, 0.1, "dB");
  EXPECT_EQ(threshold.FormatParamValue(-30.0), "-30.0");
  EXPECT_EQ(threshold.FormatParamValue(-20.04), "-20.0");
  EXPECT_EQ(threshold.FormatParamValue(12.25), "12.2");  // 12.25 rounds to even, as printf does
  PlugParameter whole;
  whole.DefineDouble("Whole", 0.0, -10.0, 10.0, 1.0);
  // Without decimals the value is cut toward zero, not rounded. NaN and numbers too large for an
  // int need handling before the conversion, which C++ leaves undefined for them; they show as 0
  // and as the largest int.
  EXPECT_EQ(whole.FormatParamValue(2.9), "2");
  EXPECT_EQ(whole.FormatParamValue(-2.9), "-2");
  EXPECT_EQ(whole.FormatParamValue(kNaN), "0");
  EXPECT_EQ(whole.FormatParamValue(1e300), "2147483647");
}

TEST(PlugParameter, FormattingIgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  PlugParameter p = Shaped();
  // German uses a decimal comma, so locale-dependent formatting would give "10,0", and
  // locale-dependent parsing would stop at the point in "12.5".
  EXPECT_EQ(p.FormatParamValue(10.0), "10.0");
  double plain = 0;
  EXPECT_TRUE(p.ParseText("12.5", &plain));
  EXPECT_EQ(plain, 12.5);
  // The locale belongs to the process, so leaving it changed would affect the tests that run
  // afterwards.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PlugParameter, FormatsNormalisedValuesThroughTheShape) {
  const PlugParameter p = Shaped();
  // The position becomes 7.1875 first and is then written with one decimal.
  EXPECT_EQ(p.FormatNormalized(0.25), "7.2");
  EXPECT_EQ(p.FormatNormalized(1.0), "100.0");
  EXPECT_EQ(p.FormatNormalized(-3.0), "1.0");
}

TEST(PlugParameter, DisplayTextsAndNegatedDisplay) {
  PlugParameter p;
  p.DefineDouble("Mode", 0.0, 0.0, 3.0, 1.0, "unit");
  p.SetDisplayText(1, "one");
  p.SetDisplayText(2, "");
  // The value is cut to a whole number before the text is looked up, so 1.7 finds the text for 1.
  EXPECT_EQ(p.FormatParamValue(1.7), "one");
  EXPECT_EQ(p.FormatParamValue(2.0), "2");  // an empty display text falls back to the number
  EXPECT_EQ(p.LabelForHost(), "unit");
  p.Set(1.0);
  // While the current value shows as a text, the unit is left out, so a host does not print "one
  // unit".
  EXPECT_EQ(p.LabelForHost(), "");
  p.SetNegatedDisplay(true);
  EXPECT_EQ(p.FormatParamValue(3.0), "-3");
}

TEST(PlugParameter, ParsesTexts) {
  const PlugParameter p = Shaped();
  struct Case {
    const char* text;
    bool accepted;
    double plain;
  };
  // Leading blanks and anything after the number are ignored, but text before it is not. -4.5
  // comes back although the minimum is 1, so callers must clamp. 1e999 overflows a double and is
  // refused like "inf".
  const Case cases[] = {{"12.5", true, 12.5},  {"  7", true, 7.0},     {"+3", true, 3.0},
                        {"-4.5", true, -4.5},   {"10 ms", true, 10.0},  {"1e2", true, 100.0},
                        {"abc", false, 0},      {"", false, 0},         {"inf", false, 0},
                        {"nan", false, 0},      {"1e999", false, 0},    {"ms 10", false, 0}};
  for (const Case& c : cases) {
    double plain = -99.0;
    EXPECT_EQ(p.ParseText(c.text, &plain), c.accepted) << c.text;
    // The output is checked for accepted texts only; what a refused one leaves there is not fixed.
    if (c.accepted) {
      EXPECT_EQ(plain, c.plain) << c.text;
    }
  }
  EXPECT_FALSE(p.ParseText(nullptr, nullptr));
}

TEST(PlugParameter, ParsesDisplayTextsExactlyAndNegatedNumbers) {
  PlugParameter modes;
  modes.DefineDouble("Mode", 0.0, 0.0, 3.0, 1.0);
  modes.SetDisplayText(2, "two");
  double plain = 0;
  EXPECT_TRUE(modes.ParseText("two", &plain));
  EXPECT_EQ(plain, 2.0);
  EXPECT_FALSE(modes.ParseText("Two", &plain));
  // Once a parameter has display texts, a plain number is refused, even one inside the range.
  EXPECT_FALSE(modes.ParseText("1", &plain));

  PlugParameter negated = Shaped();
  negated.SetNegatedDisplay(true);
  EXPECT_TRUE(negated.ParseText("5", &plain));
  // The sign is flipped back on reading, mirroring the display, and the result is again not
  // clamped to [1, 100].
  EXPECT_EQ(plain, -5.0);
}

}  // namespace
}  // namespace plug
