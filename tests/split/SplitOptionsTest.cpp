/*
 * Checks how a command line becomes a SplitOptions value, and what the help text and parameter
 * tables say about the same options. The parsing tests go through one helper, which hands the
 * arguments and a test catalogue of plug-ins to ParseSplitOptions; the result holds either the
 * options or a one-line error. The catalogue fixes the parameter indexes, ranges and preset names
 * expected here, so a change to it moves many of these numbers. Larger groups of cases are tables
 * run by parameterized tests. Nothing here runs the tool or reads sound.
 */
#include "tools/brindle-split/SplitOptions.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <clocale>
#include <optional>
#include <utility>

#include "tests/split/TestCatalogue.h"
#include "tools/brindle-split/HelpText.h"
#include "tools/brindle-split/OptionTable.h"

namespace split {
namespace {

using testing::BrindleLikeCatalogue;

// Parses against the test catalogue, so the indexes and ranges in the expectations are that
// catalogue's. The arguments leave out the program name: an empty list is the case of no input at
// all.
ParseResult Parse(const std::vector<std::string>& args) {
  return ParseSplitOptions(args, BrindleLikeCatalogue());
}

TEST(OptionNameFor, LowercasesAndJoinsWordsWithDashes) {
  EXPECT_EQ(OptionNameFor("Power"), "power");
  EXPECT_EQ(OptionNameFor("Attack Ratio"), "attack-ratio");
  EXPECT_EQ(OptionNameFor("Release Ratio"), "release-ratio");
  // Outer spaces and the exclamation mark leave nothing behind, and the two inner spaces become
  // one dash.
  EXPECT_EQ(OptionNameFor("  Odd  name! "), "odd-name");
}

TEST(ParseSplitOptions, ReadsEveryOption) {
  // Mixes the two spellings of a value, "--attack=12.5" in one argument and "--power 5" in two,
  // and puts the input first to show that options may follow it.
  const ParseResult result =
      Parse({"in.wav", "--power", "5", "--attack=12.5", "--threshold", "-30", "-o", "out",
             "--preset", "Parallel Shaper", "--block", "64", "--plot", "p.svg", "--quiet"});
  ASSERT_TRUE(result.ok) << result.error;
  const SplitOptions& o = result.options;
  ASSERT_EQ(o.inputs, std::vector<std::string>{"in.wav"});
  EXPECT_EQ(o.output_folder, "out");
  ASSERT_TRUE(o.preset.has_value());
  EXPECT_EQ(*o.preset, 1);
  EXPECT_EQ(o.block_frames, 64);
  EXPECT_EQ(o.plot_file, "p.svg");
  EXPECT_TRUE(o.quiet);
  // Settings keep the order of the command line and name parameters by index: Power is 0, Attack 1
  // and Threshold 5. The preset is an index too, with Parallel Shaper second in its list.
  ASSERT_EQ(o.settings.size(), 3u);
  EXPECT_EQ(o.settings[0].index, 0);
  EXPECT_EQ(o.settings[0].value, 5.0);
  EXPECT_EQ(o.settings[1].index, 1);
  EXPECT_EQ(o.settings[1].value, 12.5);
  EXPECT_EQ(o.settings[2].index, 5);
  EXPECT_EQ(o.settings[2].value, -30.0);
}

TEST(ParseSplitOptions, DefaultsWithOnlyAnInput) {
  const ParseResult result = Parse({"take.flac"});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.options.block_frames, kDefaultBlockFrames);
  EXPECT_FALSE(result.options.preset.has_value());
  EXPECT_TRUE(result.options.settings.empty());
  // An empty string stands for an option that was not given, for the folder as for the plot.
  EXPECT_TRUE(result.options.output_folder.empty());
  EXPECT_TRUE(result.options.plot_file.empty());
  EXPECT_FALSE(result.options.quiet);
}

TEST(ParseSplitOptions, EveryParameterHasItsOption) {
  const char* options[] = {"--power", "--attack", "--attack-ratio", "--release",
                           "--release-ratio", "--threshold", "--slope", "--softness"};
  // Lined up with the option names above, and position i is also the expected parameter index, so
  // the two lists must stay in the plug-in's order. "-30" and "-2" show that a value with a minus
  // sign is not taken for an option.
  const char* values[] = {"5", "10", "10", "10", "100", "-30", "2", "-2"};
  for (int i = 0; i < 8; ++i) {
    const ParseResult result = Parse({"in.wav", options[i], values[i]});
    ASSERT_TRUE(result.ok) << options[i] << ": " << result.error;
    ASSERT_EQ(result.options.settings.size(), 1u);
    EXPECT_EQ(result.options.settings[0].index, i);
  }
}

TEST(ParseSplitOptions, RangeEndsAreAccepted) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"in.wav", "--power", "0"}, {"in.wav", "--power", "100"},
           {"in.wav", "--attack-ratio", "0.1"}, {"in.wav", "--threshold", "-60"},
           {"in.wav", "--threshold=-20"}, {"in.wav", "--softness", "0"},
           {"in.wav", "--block", "1"}, {"in.wav", "--block", "65536"}}) {
    // "--threshold=-20" carries its value in the same argument, so that row has no third element
    // to print.
    EXPECT_TRUE(Parse(args).ok) << args[1] << " " << (args.size() > 2 ? args[2] : "");
  }
}

TEST(ParseSplitOptions, PresetNamesMatchExactlyThenIgnoringCase) {
  EXPECT_EQ(*Parse({"a.wav", "--preset", "Serial Shaper"}).options.preset, 0);
  // The name is written in lower case and still finds the second preset.
  EXPECT_EQ(*Parse({"a.wav", "--preset", "parallel shaper"}).options.preset, 1);
}

TEST(ParseSplitOptions, HelpAndListNeedNoInput) {
  // A command line without an input is otherwise refused with "no input file"; these options lift
  // that demand.
  EXPECT_TRUE(Parse({"--help"}).options.show_help);
  EXPECT_TRUE(Parse({"-h"}).options.show_help);
  EXPECT_TRUE(Parse({"--list-params"}).options.list_params);
}

TEST(ParseSplitOptions, DoubleDashEndsOptions) {
  // After "--" an argument is an input even if it begins with a dash. The --power before it is
  // still read as an option.
  const ParseResult result = Parse({"--power", "3", "--", "-odd name.wav"});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.options.inputs, std::vector<std::string>{"-odd name.wav"});
}

TEST(ParseSplitOptions, CombinedShortOptionsAndValuesJoinedOn) {
  // In "-qnro" the last letter takes the next argument, "stems", as its value. In "-vostems2" the
  // v is a flag, and what follows the o is its value. That later folder replaces the first, and a
  // lone "-" counts as an input.
  const ParseResult result = Parse({"-qnro", "stems", "a.wav", "-vostems2", "b", "-", "--name", "kick"});
  ASSERT_TRUE(result.ok) << result.error;
  const SplitOptions& o = result.options;
  EXPECT_TRUE(o.quiet && o.no_clobber && o.recursive && o.verbose);
  EXPECT_EQ(o.output_folder, "stems2");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.wav", "b", "-"}));
  EXPECT_EQ(o.stdin_name, "kick");
  // The value of --format is matched without regard to case: "FLOAT" gives the float subtype.
  const ParseResult formats = Parse({"a.wav", "--format=FLOAT", "--type", "flac", "--json"});
  ASSERT_TRUE(formats.ok) << formats.error;
  EXPECT_EQ(*formats.options.stem_format.subtype, SF_FORMAT_FLOAT);
  EXPECT_EQ(formats.options.stem_format.type->type, SF_FORMAT_FLAC);
  EXPECT_TRUE(formats.options.json);
  EXPECT_TRUE(Parse({"--version"}).options.show_version);
}

// --link and --shape pick the plug-in; the settings and the preset are those
// of that plug-in, by its own parameter indexes, wherever the options stand.
struct RoleCase {
  // The whole command line, including the input where there is one. The order of its arguments is
  // part of the case.
  std::vector<std::string> args;
  EffectRole role;
  std::vector<std::pair<int, double>> settings;  // index in the role's plug-in, value
  std::optional<int> preset;
};

class ParseSplitOptionsRoles : public ::testing::TestWithParam<RoleCase> {};

// Copies the settings into pairs so that one comparison covers their number, order, indexes and
// values. The role is worked out from the parsed options, not stored in the case's arguments.
TEST_P(ParseSplitOptionsRoles, PickThePluginAndItsSettings) {
  const RoleCase& c = GetParam();
  const ParseResult result = Parse(c.args);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.options.Role(), c.role);
  std::vector<std::pair<int, double>> settings;
  for (const ParameterSetting& setting : result.options.settings) {
    settings.push_back({setting.index, setting.value});
  }
  EXPECT_EQ(settings, c.settings);
  EXPECT_EQ(result.options.preset, c.preset);
}

// The same option can have another index in another plug-in: --transient-gain is 8 in the shaper
// but 9 in the linked shaper, where --link-amount takes 8. A choice is stored as its place in the
// list, so Mix is 0, Transient 1 and Sustain 2. Of two presets the later one counts: "Tighter" and
// then "more body" gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSplitOptionsRoles,
    ::testing::Values(
        RoleCase{{"a.wav"}, EffectRole::kSplitter, {}, std::nullopt},
        RoleCase{{"a.wav", "--link"}, EffectRole::kLinkedSplitter, {}, std::nullopt},
        RoleCase{{"a.wav", "--shape"}, EffectRole::kShaper, {}, std::nullopt},
        RoleCase{{"--link", "a.wav", "--shape"}, EffectRole::kLinkedShaper, {}, std::nullopt},
        RoleCase{{"a.wav", "--threshold", "-40", "--link"}, EffectRole::kLinkedSplitter, {{5, -40.0}},
                 std::nullopt},
        RoleCase{{"a.wav", "--link", "--link-amount", "0"}, EffectRole::kLinkedSplitter, {{8, 0.0}},
                 std::nullopt},
        RoleCase{{"a.wav", "--link-amount=37.5", "--link"}, EffectRole::kLinkedSplitter, {{8, 37.5}},
                 std::nullopt},
        // The settings may come before the option that makes sense of them.
        RoleCase{{"--transient-gain", "12", "a.wav", "--sustain-gain=-60", "--output-gain", "-24",
                  "--shape"},
                 EffectRole::kShaper, {{8, 12.0}, {9, -60.0}, {11, -24.0}}, std::nullopt},
        RoleCase{{"a.wav", "--shape", "--link", "--transient-gain", "3", "--link-amount", "50"},
                 EffectRole::kLinkedShaper, {{9, 3.0}, {8, 50.0}}, std::nullopt},
        RoleCase{{"a.wav", "--shape", "--listen", "Transient"}, EffectRole::kShaper, {{10, 1.0}},
                 std::nullopt},
        RoleCase{{"a.wav", "--shape", "--listen=SUSTAIN", "--listen", "mix"}, EffectRole::kShaper,
                 {{10, 2.0}, {10, 0.0}}, std::nullopt},
        RoleCase{{"a.wav", "--shape", "--preset", "More Attack"}, EffectRole::kShaper, {}, 1},
        RoleCase{{"a.wav", "--shape", "--preset", "Tighter", "--preset", "more body"}, EffectRole::kShaper,
                 {}, 3},
        RoleCase{{"a.wav", "--preset", "tighter", "--shape", "--link"}, EffectRole::kLinkedShaper, {},
                 4},
        RoleCase{{"a.wav", "--link", "--preset", "independent channels"}, EffectRole::kLinkedSplitter,
                 {}, 1},
        RoleCase{{"--list-params", "--shape"}, EffectRole::kShaper, {}, std::nullopt}));

// Every number is read by one grammar, whatever the locale.
TEST(ParseDecimal, OneGrammarInEveryLocale) {
  struct Case {
    const char* text;
    bool accepted;
    double value;
  };
  // A point needs digits on one side only, so ".5" and "5." pass. Blanks, hexadecimal, words for
  // infinity and an exponent without digits are refused, and so is "1e999", which is too large for
  // a double.
  const Case cases[] = {{"5", true, 5.0},      {"-2.5", true, -2.5},  {"+3", true, 3.0},
                        {".5", true, 0.5},     {"5.", true, 5.0},     {"1e1", true, 10.0},
                        {"2.5E-1", true, 0.25}, {" 5", false, 0},     {"5 ", false, 0},
                        {"\t5", false, 0},     {"0x10", false, 0},   {"0x1p3", false, 0},
                        {"2,5", false, 0},     {"1e", false, 0},      {"inf", false, 0},
                        {"nan", false, 0},     {"", false, 0},        {"-", false, 0},
                        {"1e999", false, 0},   {"++1", false, 0}};
  const char* previous = setlocale(LC_ALL, nullptr);
  // Copied because setlocale returns a pointer into storage that its later calls may overwrite.
  const std::string saved = previous ? previous : "C";
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // A locale that is not installed is skipped, so the German pass runs just where the system has
    // it. Its decimal sign is a comma, which would make a locale-dependent reader take "2,5" and
    // stop at the point in "-2.5".
    if (setlocale(LC_ALL, locale) == nullptr) continue;
    for (const Case& c : cases) {
      // A start value that no case expects, so accepting a text without storing its number would
      // be noticed.
      double value = -99.0;
      EXPECT_EQ(ParseDecimal(c.text, &value), c.accepted) << locale << ": \"" << c.text << "\"";
      if (c.accepted) {
        EXPECT_EQ(value, c.value) << locale << ": " << c.text;
      }
    }
  }
  // The locale belongs to the whole process; left changed, it would reach the tests that run after
  // this one.
  setlocale(LC_ALL, saved.c_str());
}

TEST(ParseSplitOptions, LaterSettingsWin) {
  const ParseResult result = Parse({"a.wav", "--slope", "3", "--slope", "4"});
  ASSERT_TRUE(result.ok);
  // Both settings are kept, in order. The later one wins by being applied last, so code that
  // applies them must go from front to back.
  ASSERT_EQ(result.options.settings.size(), 2u);
  EXPECT_EQ(result.options.settings.back().value, 4.0);
}

struct BadCommandLine {
  std::vector<std::string> args;
  // A fragment is enough, which leaves the rest of the wording free to change without touching the
  // table.
  std::string message;  // expected inside the error
};

class ParseSplitOptionsRefuses : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(ParseSplitOptionsRefuses, WithOneClearLine) {
  const ParseResult result = Parse(GetParam().args);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(GetParam().message), std::string::npos) << result.error;
  // The error must be a single line without a newline of its own, even when it quotes a long list
  // of presets.
  EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
}

// Some rows guard less obvious rules. An unknown preset is refused even if a valid one follows it.
// "--listen 1" is refused although choices are stored as numbers, because a choice is given by its
// text. Settings are checked against the chosen plug-in even with --list-params. A message for a
// setting or preset of another plug-in names the option that would bring it in.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSplitOptionsRefuses,
    ::testing::Values(
        BadCommandLine{{}, "no input file"},
        BadCommandLine{{"-", "a.wav", "-"}, "standard input (-) can be read only once"},
        BadCommandLine{{"a.wav", "--plot", "p.png"}, "give a name ending in .svg"},
        BadCommandLine{{"a.wav", "b.wav", "--plot", "p.svg"}, "--plot draws one input"},
        BadCommandLine{{"a.wav", "--format", "12"}, "formats: 16, 24, 32, float, double"},
        BadCommandLine{{"a.wav", "--type", "png"}, "types: wav, aiff, flac"},
        BadCommandLine{{"-", "--name", "a/b"}, "--name needs a file name without a folder"},
        BadCommandLine{{"a.wav", "-qx"}, "unknown option -x"},
        BadCommandLine{{"a.wav", "-qo"}, "-o needs a folder"},
        BadCommandLine{{"a.wav", "--power", "101"}, "outside the range of Power: 0.0 to 100.0 ms"},
        BadCommandLine{{"a.wav", "--attack", "0.5"},
                       "--attack 0.5 is outside the range of Attack: 1.0 to 100.0 ms"},
        BadCommandLine{{"a.wav", "--threshold", "-61"}, "-60.0 to -20.0 dB"},
        BadCommandLine{{"a.wav", "--softness", "0.1"}, "Softness: -4.0 to 0.0"},
        BadCommandLine{{"a.wav", "--release-ratio", "0.05"}, "0.1 to 100.0 %"},
        BadCommandLine{{"a.wav", "--power", "abc"}, "not a number"},
        BadCommandLine{{"a.wav", "--power", "nan"}, "not a number"},
        BadCommandLine{{"a.wav", "--power", "inf"}, "not a number"},
        BadCommandLine{{"a.wav", "--power", "5ms"}, "not a number"},
        BadCommandLine{{"a.wav", "--power", ""}, "not a number"},
        BadCommandLine{{"a.wav", "--power"}, "--power needs a value in 0.0 to 100.0 ms"},
        BadCommandLine{{"a.wav", "--preset", "Loud"},
                       "unknown preset \"Loud\"; presets: \"Serial Shaper\", \"Parallel Shaper\""},
        BadCommandLine{{"a.wav", "--preset"}, "\"Serial Shaper\", \"Parallel Shaper\""},
        BadCommandLine{{"a.wav", "--preset", "Loud", "--preset", "Serial Shaper"}, "unknown preset \"Loud\""},
        BadCommandLine{{"a.wav", "--block", "0"}, "whole number from 1 to 65536"},
        BadCommandLine{{"a.wav", "--block", "-8"}, "whole number"},
        BadCommandLine{{"a.wav", "--block", "65537"}, "whole number"},
        BadCommandLine{{"a.wav", "--block", "64.5"}, "whole number"},
        BadCommandLine{{"a.wav", "-o"}, "-o needs a folder"},
        BadCommandLine{{"a.wav", "--plot"}, "--plot needs a file name"},
        BadCommandLine{{"a.wav", "--quiet=yes"}, "takes no value"},
        BadCommandLine{{"a.wav", "--louder"}, "unknown option --louder"},
        BadCommandLine{{"a.wav", "-x"}, "unknown option -x"},
        // Settings of another plug-in: what would make sense of them.
        BadCommandLine{{"a.wav", "--transient-gain", "6"},
                       "--transient-gain is a setting of Brindle Shaper: it needs --shape"},
        BadCommandLine{{"a.wav", "--link", "--sustain-gain", "6"},
                       "--sustain-gain is a setting of Brindle Shaper Stereo: it needs --shape"},
        BadCommandLine{{"a.wav", "--output-gain", "-3"}, "it needs --shape"},
        BadCommandLine{{"a.wav", "--listen", "mix"}, "--listen is a setting of Brindle Shaper"},
        BadCommandLine{{"a.wav", "--link-amount", "50"},
                       "--link-amount is a setting of Brindle Stereo: it needs --link"},
        BadCommandLine{{"a.wav", "--shape", "--link-amount", "50"},
                       "--link-amount is a setting of Brindle Shaper Stereo: it needs --link"},
        BadCommandLine{{"a.wav", "--shape", "--transient-gain", "12.5"},
                       "outside the range of Transient Gain: -60.0 to 12.0 dB"},
        BadCommandLine{{"a.wav", "--shape", "--sustain-gain", "-61"}, "Sustain Gain: -60.0 to 12.0 dB"},
        BadCommandLine{{"a.wav", "--shape", "--output-gain", "-25"}, "Output: -24.0 to 12.0 dB"},
        BadCommandLine{{"a.wav", "--link", "--link-amount", "101"}, "Link: 0.0 to 100.0 %"},
        BadCommandLine{{"a.wav", "--shape", "--transient-gain", "+6dB"}, "not a number"},
        BadCommandLine{{"a.wav", "--shape", "--listen", "both"},
                       "--listen both is not a choice of Listen: Mix, Transient or Sustain"},
        BadCommandLine{{"a.wav", "--shape", "--listen", "1"}, "is not a choice of Listen"},
        BadCommandLine{{"a.wav", "--shape", "--listen"}, "--listen needs one of Mix, Transient or Sustain"},
        BadCommandLine{{"a.wav", "--shape=yes"}, "--shape takes no value"},
        BadCommandLine{{"a.wav", "--link=2"}, "--link takes no value"},
        // Presets of another plug-in: which options pick it.
        BadCommandLine{{"a.wav", "--preset", "More Attack"},
                       "unknown preset \"More Attack\"; presets: \"Serial Shaper\", \"Parallel "
                       "Shaper\" (\"More Attack\" is a preset of Brindle Shaper, for --shape alone)"},
        BadCommandLine{{"a.wav", "--link", "--preset", "Serial Shaper"},
                       "unknown preset \"Serial Shaper\" for --link; presets: \"Linked\", "
                       "\"Independent Channels\" (\"Serial Shaper\" is a preset of Brindle, without "
                       "--link and --shape)"},
        BadCommandLine{{"a.wav", "--shape", "--preset", "Linked"},
                       "(\"Linked\" is a preset of Brindle Stereo, for --link alone)"},
        BadCommandLine{{"a.wav", "--shape", "--link", "--preset", "Loud"},
                       "unknown preset \"Loud\" for --shape --link; presets: \"Neutral\""},
        BadCommandLine{{"--list-params", "--listen", "mix"}, "it needs --shape"},
        // The stems go into a folder: neither a stream nor a file name.
        BadCommandLine{{"a.wav", "-o", "-"}, "the stems are files in a folder, not a stream"},
        BadCommandLine{{"a.wav", "-o", "stems.wav"}, "-o stems.wav: -o names the folder"},
        BadCommandLine{{"a.wav", "--output=mix.FLAC"}, "not a file; give a folder"},
        // --name only names standard input's stems.
        BadCommandLine{{"a.wav", "--name", "kick"}, "--name names the stems of standard input, but no input is -"},
        BadCommandLine{{"a.wav", "-n", "--skip-existing"}, "-n and --skip-existing: give one"},
        BadCommandLine{{"a.wav", "-j", "0"}, "-j 0 is not a whole number from 1 to 1024"},
        BadCommandLine{{"a.wav", "--jobs", "two"}, "--jobs two is not a whole number"},
        BadCommandLine{{"a.wav", "-j"}, "-j needs a number of threads"},
        // A value whose spaces would hide where it starts is shown in quotes.
        BadCommandLine{{"a.wav", "--attack", " 5"}, "--attack \" 5\" is not a number"},
        BadCommandLine{{"a.wav", "--block", "64 "}, "--block \"64 \" is not a whole number"},
        BadCommandLine{{"a.wav", "--shape", "--listen", " mix"}, "--listen \" mix\" is not a choice"},
        BadCommandLine{{"a.wav", "--plot", " p.png"}, "--plot \" p.png\": the plot is an SVG"},
        BadCommandLine{{"a.wav", "--format", "1\"6"}, "unknown --format \"1\\\"6\""}));

TEST(ParseSplitOptions, ReadsTheStemAndRunOptions) {
  // "-j4" joins the number to its letter. "out.wav/" is accepted where the table above refuses
  // "stems.wav", because of the slash at its end.
  const ParseResult result = Parse({"-", "--name", "kick", "-j4", "--skip-existing",
                                    "--allow-clipping", "--dither", "-o", "out.wav/"});
  ASSERT_TRUE(result.ok) << result.error;
  const SplitOptions& o = result.options;
  EXPECT_EQ(o.stdin_name, "kick");
  EXPECT_EQ(o.jobs, 4);
  EXPECT_TRUE(o.skip_existing);
  EXPECT_FALSE(o.no_clobber);
  EXPECT_TRUE(o.allow_clipping);
  // Dither rounds to fewer bits, so it accepts them.
  EXPECT_TRUE(o.dither);
  // Set by --dither alone, as the option that allows fewer bits is not on this command line. The
  // check on a plain command line below shows that it is off otherwise.
  EXPECT_TRUE(o.allow_fewer_bits);
  // A name ending in a slash is a folder, whatever it is called.
  EXPECT_EQ(o.output_folder, "out.wav/");
  EXPECT_FALSE(Parse({"a.wav"}).options.allow_fewer_bits);
  // 0 means that no number of threads was given. It cannot be confused with a request, since "-j
  // 0" is refused.
  EXPECT_EQ(Parse({"a.wav"}).options.jobs, 0);
}

TEST(HelpText, NamesEveryOptionAndPreset) {
  const std::string text = UsageText(BrindleLikeCatalogue());
  // The space after "--link " and "--shape " is needed: without it the text of --link-amount would
  // satisfy the first even if --link had no entry of its own.
  for (const char* expected :
       {"Usage: brindle-split INPUT [options]", "--output DIR", "--preset NAME", "--block N",
        "--plot FILE.svg", "--list-params", "--quiet", "--help", "\"Parallel Shaper\"",
        "--attack-ratio PERCENT", "Attack Ratio, 0.1 to 100.0 % (default 10.0)", "--slope VALUE",
        "--threshold DB",
        // The options --link and --shape bring, and the rule of the pairs.
        "--link ", "--shape ", "--link-amount PERCENT", "Link, 0.0 to 100.0 % (default 100.0); with --link",
        "--transient-gain DB", "--sustain-gain DB", "--output-gain DB",
        "Output, -24.0 to 12.0 dB (default 0.0); with --shape", "--listen CHOICE",
        "Listen: Mix, Transient or Sustain (default Mix);", "\"More Attack\""}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

// Lines joined again, for sentences that wrap.
std::string Flattened(const std::string& text) {
  // Turns each newline into one space and drops the indent after it, so "each pair\n    through"
  // reads "each pair through". An empty line gives two spaces, which keeps a sentence from
  // matching across paragraphs.
  std::string flat;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      flat += text[i];
      continue;
    }
    // Stands for the newline itself; the loop after it then skips the spaces that indent the next
    // line.
    flat += ' ';
    while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return flat;
}

TEST(HelpText, StatesHowChannelsArePairedAndWhatShapingWrites) {
  const std::string text = Flattened(UsageText(BrindleLikeCatalogue()));
  // The sentences are compared word for word once the lines are joined, so the help may wrap
  // anywhere, but a changed word has to be changed here as well.
  for (const char* expected :
       {"With --link the channels are linked in pairs: 1+2, 3+4 and so on, each pair through one "
        "Brindle Stereo whose one detector hears both channels",
        "An odd last channel runs alone through Brindle, as Brindle Stereo at Link 0 would split it.",
        "With --shape each input gives one file, STEM.shaped.EXT, instead of the two stems",
        "through Brindle Shaper (Brindle Shaper Stereo with --link, in the same pairs)",
        "At 0 dB everywhere it is the input, sample for sample.",
        "factory preset: \"Serial Shaper\", \"Parallel Shaper\"; with --link: \"Linked\", "
        "\"Independent Channels\"; with --shape: \"Neutral\", \"More Attack\", \"Softer Attack\", "
        "\"More Body\", \"Tighter\""}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

TEST(HelpText, NoParameterIsSpelledLikeAnotherOption) {
  const EffectCatalogue catalogue = BrindleLikeCatalogue();
  // General and parameter options go into one list because they share one set of names. Parameter
  // names come from the plug-ins, so a new parameter could take the spelling of a general option.
  std::vector<OptionSpec> options = GeneralOptions(catalogue);
  for (OptionSpec& option : ParameterOptions(catalogue)) options.push_back(option);
  for (size_t i = 0; i < options.size(); ++i) {
    for (size_t j = i + 1; j < options.size(); ++j) {
      EXPECT_NE(options[i].long_name, options[j].long_name);
      // 0 marks an option without a short name. Many options have none, so comparing the zeros
      // would report false clashes.
      if (options[i].short_name != 0) {
        EXPECT_NE(options[i].short_name, options[j].short_name);
      }
    }
  }
}

TEST(HelpText, FitsEightyColumns) {
  const std::string text = UsageText(BrindleLikeCatalogue());
  size_t start = 0;
  // Takes the text line by line; `end` is the newline, and the next line starts just after it.
  // Text behind the last newline is not measured.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    // At most 79 characters pass. The length is counted in bytes, so a character outside ASCII
    // would count more than once.
    EXPECT_LT(end - start, 80u) << text.substr(start, end - start);
  }
}

TEST(ParameterTable, ListsNameUnitRangeAndDefault) {
  const std::string table = ParameterTable(BrindleLikeCatalogue().For(EffectRole::kSplitter));
  // A header and one row per parameter.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 9);
  // rfind with position 0 looks at the very start alone, so this asks whether the table begins
  // with "option".
  EXPECT_EQ(table.rfind("option", 0), 0u);
  const size_t row = table.find("--threshold");
  // Fatal, because substr below throws when it is given npos as its start.
  ASSERT_NE(row, std::string::npos);
  // Cuts out the one row, so that a unit or number from another parameter's row cannot satisfy the
  // checks.
  const std::string line = table.substr(row, table.find('\n', row) - row);
  for (const char* field : {"Threshold", "dB", "-60.0", "-20.0", "-30.0"}) {
    EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
  }
}

TEST(ParameterTable, ListsThePluginsOwnParameters) {
  const EffectCatalogue catalogue = BrindleLikeCatalogue();
  const struct {
    EffectRole role;
    // Parameters without the header line, which is added at the comparison.
    long rows;
    const char* present;
    // An option that belongs to another plug-in. The linked shaper has the options of the others,
    // so its row uses a name that does not exist.
    const char* absent;
  } cases[] = {{EffectRole::kSplitter, 8, "--softness", "--link-amount"},
               {EffectRole::kLinkedSplitter, 9, "--link-amount", "--transient-gain"},
               {EffectRole::kShaper, 12, "--output-gain", "--link-amount"},
               {EffectRole::kLinkedShaper, 13, "--link-amount", "--nothing"}};
  // The row counts build on each other: the splitter has 8 parameters, linking adds 1, shaping
  // adds 4, and the linked shaper has both, 13 in all.
  for (const auto& c : cases) {
    const std::string table = ParameterTable(catalogue.For(c.role));
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), c.rows + 1) << table;
    EXPECT_NE(table.find(c.present), std::string::npos) << table;
    EXPECT_EQ(table.find(c.absent), std::string::npos) << table;
  }
  // A choice shows its texts.
  const std::string shaper = ParameterTable(catalogue.For(EffectRole::kShaper));
  // The table is searched from its start, so this finds the first mention of --listen, which is
  // expected to be its own row.
  const size_t row = shaper.find("--listen");
  const std::string line = shaper.substr(row, shaper.find('\n', row) - row);
  for (const char* field : {"Listen", "Mix", "Sustain"}) {
    EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
  }
}

}  // namespace
}  // namespace split
