// Each plug-in's parameters as hosts see them: one per parameter of its
// description, in order, then bypass; a choice stepped, with its texts both ways.
#include <cmath>
#include <string>
#include <vector>

#include "tests/clap/ClapFixture.h"

namespace clap_test {
namespace {

using testhost::EventList;

// Compares the parameter list, text conversion and refusals a host gets from the module with the
// plug-in's own description. The TEST_P cases take their expected values from Description(), so
// they follow whatever it says. The last test uses written-out literals instead, so a changed id,
// name or range of the original fails there even when module and description still agree.
class ClapParameters : public ClapPluginTest {};

TEST_P(ClapParameters, OnePerParameterOfTheDescriptionThenBypass) {
  const plug::Table<plug::ParameterDescription>& parameters = Description().parameters;
  const std::vector<clap::ParamInfo> infos = In().Infos();
  // Stops the test here on a wrong count: the loop indexes infos by description position, and
  // bypass is taken from the back.
  ASSERT_EQ(infos.size(), static_cast<std::size_t>(parameters.size()) + 1);
  for (int i = 0; i < parameters.size(); ++i) {
    const plug::ParameterDescription& d = parameters[i];
    const clap::ParamInfo& info = infos[static_cast<std::size_t>(i)];
    SCOPED_TRACE(d.name);
    EXPECT_EQ(info.id, d.id);
    EXPECT_STREQ(info.name, d.name);
    EXPECT_EQ(info.min_value, d.minimum);
    EXPECT_EQ(info.max_value, d.maximum);
    EXPECT_EQ(info.default_value, d.default_value);
    EXPECT_EQ(info.cookie, nullptr);
    const std::uint32_t choice = clap::param_flag::kStepped | clap::param_flag::kEnum;
    // Compared whole, so a stray extra flag fails too: a choice has all three flags, any other
    // parameter only kAutomatable.
    EXPECT_EQ(info.flags, clap::param_flag::kAutomatable | (d.IsChoice() ? choice : 0u));
  }
  const clap::ParamInfo& bypass = infos.back();
  EXPECT_EQ(bypass.id, kBypassId);
  EXPECT_STREQ(bypass.name, "Bypass");
  EXPECT_EQ(bypass.flags, clap::param_flag::kBypass | clap::param_flag::kStepped |
                              clap::param_flag::kAutomatable);
  EXPECT_EQ(bypass.min_value, 0.0);
  EXPECT_EQ(bypass.max_value, 1.0);
  EXPECT_EQ(bypass.default_value, 0.0);
  clap::ParamInfo beyond{};
  // Valid indices end at size - 1, so this is the first one beyond.
  EXPECT_FALSE(In().Params().get_info(In().Plugin(), static_cast<std::uint32_t>(infos.size()), &beyond));
  EXPECT_FALSE(In().Params().get_info(In().Plugin(), 0, nullptr));
}

// A choice's whole values show as its texts and read back from them; values in
// between show and set the whole value they round to; other texts are refused.
TEST_P(ClapParameters, ChoicesSpeakTheirTexts) {
  for (const plug::ParameterDescription& d : Description().parameters) {
    if (!d.IsChoice()) continue;
    SCOPED_TRACE(d.name);
    for (int k = 0; k < d.choices.size(); ++k) {
      // Choice k sits k above the minimum: with a minimum of 0, the third choice is 2.
      const double value = d.minimum + k;
      EXPECT_EQ(In().Text(d.id, value), d.choices[k]);
      EXPECT_EQ(In().Text(d.id, value + 0.4), d.choices[k]);
      double back = -1.0;
      ASSERT_TRUE(In().FromText(d.id, d.choices[k], &back));
      EXPECT_EQ(back, value);
    }
    // Beyond the range: the nearest end's text.
    EXPECT_EQ(In().Text(d.id, d.maximum + 5.0), d.choices[d.choices.size() - 1]);
    EXPECT_EQ(In().Text(d.id, d.minimum - 5.0), d.choices[0]);
    double ignored = 0.0;
    // A number is no substitute for a choice's text, even where that number lies in the range.
    for (const char* text : {"", "1", "mix ", "Nonsense"}) {
      EXPECT_FALSE(In().FromText(d.id, text, &ignored)) << "'" << text << "'";
    }
    // With a range of 0 to 2: 0.6 is held as 1, 1.51 as 2 and 5 as 2. NaN must stay last: it is
    // ignored, so the value expected is the one the row before it left.
    for (auto [sent, held] : {std::pair<double, double>{d.minimum + 0.6, d.minimum + 1.0},
                              {d.maximum - 0.49, d.maximum},
                              {d.maximum + 3.0, d.maximum},
                              {std::nan(""), d.maximum}}) {
      EventList events;
      events.ParamValue(d.id, sent);
      In().Flush(&events);
      EXPECT_EQ(In().Value(d.id), held) << sent;
    }
  }
}

TEST_P(ClapParameters, UnknownIdsAndMissingArgumentsAreRefused) {
  const clap::PluginParams& params = In().Params();
  const clap::Plugin* p = In().Plugin();
  // For the original, with eight parameters, this is 1008, clear of its ids 0 to 7 and of bypass.
  const clap::Id unknown = static_cast<clap::Id>(Description().parameters.size()) + 1000;
  double value = 0.0;
  char text[64];
  // Each refused call here has just one bad argument, so the false answer can't come from another.
  EXPECT_FALSE(params.get_value(p, unknown, &value));
  EXPECT_FALSE(params.get_value(p, kPowerId, nullptr));
  EXPECT_FALSE(params.value_to_text(p, unknown, 0.0, text, sizeof text));
  EXPECT_FALSE(params.value_to_text(p, kPowerId, 0.0, nullptr, 10));
  EXPECT_FALSE(params.value_to_text(p, kPowerId, 0.0, text, 0));
  // Out-of-range values have a nearest end to show; NaN has none, so it gets no text.
  EXPECT_FALSE(params.value_to_text(p, kPowerId, std::nan(""), text, sizeof text));
  EXPECT_FALSE(params.text_to_value(p, unknown, "1", &value));
  EXPECT_FALSE(params.text_to_value(p, kPowerId, nullptr, &value));
  EXPECT_FALSE(params.text_to_value(p, kPowerId, "1", nullptr));
  // A text longer than the host's field is cut, and ends.
  char small[4] = {'x', 'x', 'x', 'x'};
  // The full text is "-41.5 dB"; four bytes hold three characters and the terminator. The field
  // starts full of 'x', so the terminator has to come from the call.
  ASSERT_TRUE(params.value_to_text(p, kThresholdId, -41.5, small, sizeof small));
  EXPECT_STREQ(small, "-41");
}

CLAP_FOR_EVERY_PLUGIN(ClapParameters);

// What hosts have stored of the original's parameters, written out rather than
// read from the description.
TEST(ClapParameters, TheOriginalKeepsItsIdsAndRanges) {
  testhost::ClapInstance instance(Module());
  const std::vector<clap::ParamInfo> infos = instance.Infos();
  ASSERT_EQ(infos.size(), 9u);
  // Position is id: "Threshold" is at 5, so its id is 5. Reordering or inserting names would point
  // stored automation at other parameters.
  const char* const names[] = {"Power",         "Attack",    "Attack Ratio", "Release",
                               "Release Ratio", "Threshold", "Slope",        "Softness"};
  for (std::uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(infos[i].id, i);
    EXPECT_STREQ(infos[i].name, names[i]);
    EXPECT_EQ(infos[i].flags, clap::param_flag::kAutomatable);
  }
  EXPECT_EQ(infos[8].id, 0x62706173u);  // 'bpas'
  // Stepped 0x01, bypass 0x10 and automatable 0x20, as a plain number so that a changed constant
  // shows.
  EXPECT_EQ(infos[8].flags, 0x31u);
  EXPECT_EQ(infos[5].min_value, -60.0);
  EXPECT_EQ(infos[5].max_value, -20.0);
  EXPECT_EQ(infos[5].default_value, -30.0);
  EXPECT_EQ(instance.Text(kThresholdId, -41.5), "-41.5 dB");
  EXPECT_EQ(instance.Text(kBypassId, 1.0), "on");
}

}  // namespace
}  // namespace clap_test
