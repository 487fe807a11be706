// Parameter get and set, and text to parameter, through the binary interface.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/vst2/Vst2StartedPluginTest.h"

namespace vst2test {
namespace {

using Vst2Parameters = Vst2StartedPluginTest;

TEST_F(Vst2Parameters, DefaultsReadAsTheirNormalisedValues) {
  // ((default - min) / (max - min)) ^ (1 / shape)
  const double expected[8] = {
      std::sqrt(10.0 / 100.0),        std::sqrt(9.0 / 99.0), 9.9 / 99.9,
      std::sqrt(9.0 / 99.0),          1.0,                   30.0 / 40.0,
      std::sqrt(1.0 / 9.0),           std::sqrt(2.0 / 4.0)};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(plugin->GetParameter(i), expected[i], 1e-6) << i;
}

TEST_F(Vst2Parameters, SetThenGetRoundTrips) {
  for (int i = 0; i < 8; ++i) {
    plugin->SetParameter(i, 0.3f);
    EXPECT_NEAR(plugin->GetParameter(i), 0.3f, 1e-6) << i;
  }
  // Power with shape 2: 0.5 is a quarter of the range.
  plugin->SetParameter(0, 0.5f);
  EXPECT_EQ(Display(0), "25.0");
}

TEST_F(Vst2Parameters, ValuesOutsideZeroToOneStayInsideTheRange) {
  plugin->SetParameter(0, 1.0001f);
  EXPECT_EQ(Display(0), "100.0");
  // Compared exactly, because the value must be clamped to the end of the range and not merely
  // land near it.
  EXPECT_EQ(plugin->GetParameter(0), 1.0f);
  plugin->SetParameter(2, -0.5f);
  EXPECT_EQ(Display(2), "0.1");
  EXPECT_EQ(plugin->GetParameter(2), 0.0f);
  // A rejected value leaves the parameter as it was.
  plugin->SetParameter(5, 0.25f);
  // 0.25 of the way from -60 to -20 is -50. NaN cannot be clamped to either end, so the earlier
  // value has to stay.
  plugin->SetParameter(5, NAN);
  EXPECT_EQ(Display(5), "-50.0");
}

TEST_F(Vst2Parameters, IndexesOutsideTheListAreIgnored) {
  // Reading an index outside the list answers 0.0; the loop below checks that no real parameter
  // took the 0.9.
  for (int32_t index : {-1, 8, 1 << 30}) {
    plugin->SetParameter(index, 0.9f);
    EXPECT_EQ(plugin->GetParameter(index), 0.0f);
  }
  for (int i = 0; i < 8; ++i) EXPECT_NE(plugin->GetParameter(i), 0.9f);
}

TEST_F(Vst2Parameters, TextToParameter) {
  struct Case {
    int32_t index;
    const char* text;
    intptr_t answer;
    const char* display;
  };
  // Numbers outside the range are accepted and clamped, so "-100" answers 1 and shows -60.0. The
  // display has one decimal: -3.25 appears as -3.2.
  const Case cases[] = {
      {0, "42.5", 1, "42.5"},    {5, "-100", 1, "-60.0"},  {5, "-25", 1, "-25.0"},
      {1, "0.5", 1, "1.0"},      {7, "-3.25", 1, "-3.2"},  {2, "100", 1, "100.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, c.index, 0, const_cast<char*>(c.text)),
              c.answer)
        << c.text;
    EXPECT_EQ(Display(c.index), c.display) << c.text;
  }
  EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, 8, 0, const_cast<char*>("1")), 0);
  EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, -1, 0, const_cast<char*>("1")), 0);
}

TEST_F(Vst2Parameters, TextThatIsNoNumberChangesNothing) {
  // Common number parsers accept "nan" and "inf", so these need a check of their own. Parameter 3
  // must keep its default.
  for (const char* text : {"abc", "", "nan", "inf"}) {
    EXPECT_EQ(plugin->Dispatch(vst2::op::kString2Parameter, 3, 0, const_cast<char*>(text)), 0) << text;
    EXPECT_EQ(Display(3), "10.0") << text;
  }
}

TEST_F(Vst2Parameters, DisplayShowsTheLabelOfTheCurrentValue) {
  plugin->SetParameter(6, 1.0f);
  EXPECT_EQ(Display(6), "10.0");
  EXPECT_EQ(plugin->Text(vst2::op::kGetParamLabel, 6), "-");
}

}  // namespace
}  // namespace vst2test
