// Parameter get and set, and text to parameter, through the binary interface of
// every binary; the choices (the shapers' Listen) as texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

using Vst2Parameters = Vst2StartedPlugin;

// The normalised value of `plain`: ((plain - min) / (max - min)) ^ (1 / shape).
double Normalised(const plug::ParameterDescription& p, double plain) {
  // Attack, with 1 to 100, shape 2 and default 10, gives the square root of 9 / 99, about 0.302.
  // The range must not be empty, and a plain value below the minimum would make the base negative
  // and the result NaN for a fractional exponent.
  return std::pow((plain - p.minimum) / (p.maximum - p.minimum), 1.0 / p.shape_exponent);
}

// Checks the defaults twice. The first loop follows the descriptions and would accept a changed
// default along with them; the written-out numbers would not.
TEST_P(Vst2Parameters, DefaultsReadAsTheirNormalisedValues) {
  for (int i = 0; i < Case().parameters; ++i) {
    const plug::ParameterDescription& p = Description().parameters[i];
    EXPECT_NEAR(plugin->GetParameter(i), Normalised(p, p.default_value), 1e-6) << p.name;
  }
  // The eight every plug-in starts with, written out.
  const double expected[8] = {
      std::sqrt(10.0 / 100.0),        std::sqrt(9.0 / 99.0), 9.9 / 99.9,
      std::sqrt(9.0 / 99.0),          1.0,                   30.0 / 40.0,
      std::sqrt(1.0 / 9.0),           std::sqrt(2.0 / 4.0)};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(plugin->GetParameter(i), expected[i], 1e-6) << i;
}

TEST_P(Vst2Parameters, SetThenGetRoundTrips) {
  for (int i = 0; i < Case().parameters; ++i) {
    const plug::ParameterDescription& p = Description().parameters[i];
    plugin->SetParameter(i, 0.3f);
    // A choice takes the nearest of its values.
    const double expected =
        p.IsChoice() ? Normalised(p, std::round(p.minimum + 0.3 * (p.maximum - p.minimum))) : 0.3;
    // For a choice over 0 to 2, 0.3 lands on 0.6, which rounds to 1 and reads back as 0.5 and not
    // as 0.3.
    EXPECT_NEAR(plugin->GetParameter(i), expected, 1e-6) << p.name;
  }
  // Power with shape 2: 0.5 is a quarter of the range.
  plugin->SetParameter(0, 0.5f);
  EXPECT_EQ(Display(0), "25.0");
}

TEST_P(Vst2Parameters, ValuesOutsideZeroToOneStayInsideTheRange) {
  plugin->SetParameter(0, 1.0001f);
  EXPECT_EQ(Display(0), "100.0");
  EXPECT_EQ(plugin->GetParameter(0), 1.0f);
  plugin->SetParameter(2, -0.5f);
  // A value below 0 lands on the parameter's minimum, which is 0.1 here and not 0.
  EXPECT_EQ(Display(2), "0.1");
  EXPECT_EQ(plugin->GetParameter(2), 0.0f);
  // A rejected value leaves the parameter as it was.
  plugin->SetParameter(5, 0.25f);
  plugin->SetParameter(5, NAN);
  // 0.25 of the way from -60 to -20 is -50.0, the value set before the NaN.
  EXPECT_EQ(Display(5), "-50.0");
}

TEST_P(Vst2Parameters, IndexesOutsideTheListAreIgnored) {
  for (int32_t index : {-1, Case().parameters, 1 << 30}) {
    plugin->SetParameter(index, 0.9f);
    EXPECT_EQ(plugin->GetParameter(index), 0.0f);
  }
  // A write that strayed onto a real parameter would read back as 0.9. None of the eight shared
  // defaults is that value.
  for (int i = 0; i < Case().parameters; ++i) EXPECT_NE(plugin->GetParameter(i), 0.9f);
}

TEST_P(Vst2Parameters, TextToParameter) {
  struct TextCase {
    int32_t index;
    const char* text;
    intptr_t answer;
    const char* display;
  };
  // Numbers outside the range are accepted and clamped: -100 becomes the threshold's minimum of
  // -60, and 0.5 becomes the attack's minimum of 1. Displays keep one decimal, so -3.25 shows as
  // -3.2.
  const TextCase cases[] = {
      {0, "42.5", 1, "42.5"},    {5, "-100", 1, "-60.0"},  {5, "-25", 1, "-25.0"},
      {1, "0.5", 1, "1.0"},      {7, "-3.25", 1, "-3.2"},  {2, "100", 1, "100.0"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, c.index, 0, const_cast<char*>(c.text)),
              c.answer)
        << c.text;
    EXPECT_EQ(Display(c.index), c.display) << c.text;
  }
  for (int32_t index : {Case().parameters, -1})
    EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, index, 0, const_cast<char*>("1")), 0);
}

TEST_P(Vst2Parameters, TextThatIsNoNumberChangesNothing) {
  // The C library's number parsing accepts "nan" and "inf", so a successful parse is not enough:
  // the value must also be finite.
  for (const char* text : {"abc", "", "nan", "inf"}) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, 3, 0, const_cast<char*>(text)), 0) << text;
    EXPECT_EQ(Display(3), "10.0") << text;
  }
}

TEST_P(Vst2Parameters, DisplayShowsTheLabelOfTheCurrentValue) {
  plugin->SetParameter(6, 1.0f);
  EXPECT_EQ(Display(6), "10.0");
  EXPECT_EQ(plugin->Text(vst2::op::kGetParamLabel, 6), "-");
}

// A choice shows its texts whole and takes them (and its values' numbers) as
// text; anything else changes nothing.
TEST_P(Vst2Parameters, ChoicesShowAndTakeTheirTexts) {
  // Counted so that a plug-in whose choice went missing fails at the end, since the loop would
  // simply skip everything.
  int choices = 0;
  for (int i = 0; i < Case().parameters; ++i) {
    const plug::ParameterDescription& p = Description().parameters[i];
    if (!p.IsChoice()) continue;
    ++choices;
    SCOPED_TRACE(p.name);
    const int count = p.choices.size();
    for (int k = 0; k < count; ++k) {
      // Spreads the choices evenly over 0 to 1: three of them sit at 0, 0.5 and 1. A choice needs
      // at least two values, or this divides by zero.
      const float normalized = static_cast<float>(k) / static_cast<float>(count - 1);
      plugin->SetParameter(i, normalized);
      int written = 0;
      EXPECT_EQ(plugin->Text(vst2::op::kGetParamDisplay, i, 256, &written), p.choices[k]);
      EXPECT_LE(written, 24);
      intptr_t answer = 0;
      EXPECT_EQ(plugin->Text(vst2::op::kVendorSpecific, 7, 256, nullptr, &answer, i, normalized), p.choices[k]);
    }
    // Counting down leaves the first choice selected, which the refused texts below rely on.
    for (int k = count - 1; k >= 0; --k) {
      EXPECT_TRUE(SetText(i, p.choices[k])) << p.choices[k];
      EXPECT_EQ(Display(i), p.choices[k]);
      EXPECT_NEAR(plugin->GetParameter(i), static_cast<double>(k) / (count - 1), 1e-6);
    }
    // "Transients" is one letter longer than a real choice, so matching by the beginning of a text
    // would wrongly accept it.
    for (const char* text : {"Nonsense", "", "Transients"}) {
      EXPECT_FALSE(SetText(i, text)) << text;
      EXPECT_EQ(Display(i), p.choices[0]) << text;
    }
  }
  // The shapers' Listen, written out.
  if (Case().parameters >= 12) {
    EXPECT_EQ(choices, 1);
    // Listen is the last parameter but one: index 10 of 12 in Brindle Shaper and 11 of 13 in its
    // stereo version. The splitters, with 8 and 9 parameters, take the other branch.
    const int listen = Case().parameters - 2;
    EXPECT_EQ(plugin->Text(vst2::op::kGetParamName, listen), "Listen");
    EXPECT_TRUE(SetText(listen, "Transient"));
    EXPECT_EQ(Display(listen), "Transient");
    EXPECT_TRUE(SetText(listen, "Sustain"));
    EXPECT_EQ(Display(listen), "Sustain");
    EXPECT_TRUE(SetText(listen, "Mix"));
    EXPECT_EQ(Display(listen), "Mix");
  } else {
    EXPECT_EQ(choices, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst2Parameters, ::testing::ValuesIn(PluginCases()), CaseName);

}  // namespace
}  // namespace vst2test
