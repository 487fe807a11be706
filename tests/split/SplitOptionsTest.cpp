/*
 * Checks how the splitter reads its command line, without launching the tool: argument lists go
 * through Parse, which supplies one fixed catalogue, and come back as a ParseResult with either
 * options or an error. Accepted command lines are judged by the option fields, while refused ones
 * form a table run by a single parameterised test. Name forming, number reading, the help text and
 * the parameter table are tested on their own, the last two from the same catalogue. The expected
 * indices, ranges and preset names follow that catalogue's order and contents, so a change there
 * has to be matched here.
 */
#include "tools/brindle-split/SplitOptions.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <clocale>

#include "tests/split/TestCatalogue.h"
#include "tools/brindle-split/HelpText.h"

namespace split {
namespace {

using testing::BrindleLikeCatalogue;

// The catalogue is the same for every call, so a result depends on the arguments alone. The
// program name is not part of args: an empty list stands for a call with no arguments and is
// refused with "no input file".
ParseResult Parse(const std::vector<std::string>& args) {
  return ParseSplitOptions(args, BrindleLikeCatalogue());
}

TEST(OptionNameFor, LowercasesAndJoinsWordsWithDashes) {
  EXPECT_EQ(OptionNameFor("Power"), "power");
  EXPECT_EQ(OptionNameFor("Attack Ratio"), "attack-ratio");
  EXPECT_EQ(OptionNameFor("Release Ratio"), "release-ratio");
  // Leading and trailing blanks leave no dash, two blanks in a row give one dash, and the ! is
  // dropped.
  EXPECT_EQ(OptionNameFor("  Odd  name! "), "odd-name");
}

TEST(ParseSplitOptions, ReadsEveryOption) {
  // Mixes the two spellings of a value, --attack=12.5 and --power 5. The -30 after --threshold
  // must be taken as its value although it starts with a dash.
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
  ASSERT_EQ(o.settings.size(), 3u);
  // Settings keep the order of the command line and carry the parameter's place in the catalogue:
  // power is 0, attack 1 and threshold 5. The preset is held apart and adds no entry here.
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
  EXPECT_TRUE(result.options.output_folder.empty());
  EXPECT_TRUE(result.options.plot_file.empty());
  EXPECT_FALSE(result.options.quiet);
}

TEST(ParseSplitOptions, EveryParameterHasItsOption) {
  // The order is the catalogue's order, because the loop expects options[i] to yield index i.
  // values[i] must lie in that parameter's range, or the parse is refused before the index is
  // looked at.
  const char* options[] = {"--power", "--attack", "--attack-ratio", "--release",
                           "--release-ratio", "--threshold", "--slope", "--softness"};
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
    // The --threshold=-20 case has two elements instead of three, so args[2] is read only when it
    // exists.
    EXPECT_TRUE(Parse(args).ok) << args[1] << " " << (args.size() > 2 ? args[2] : "");
  }
}

TEST(ParseSplitOptions, PresetNamesMatchExactlyThenIgnoringCase) {
  EXPECT_EQ(*Parse({"a.wav", "--preset", "Serial Shaper"}).options.preset, 0);
  EXPECT_EQ(*Parse({"a.wav", "--preset", "parallel shaper"}).options.preset, 1);
}

TEST(ParseSplitOptions, HelpAndListNeedNoInput) {
  EXPECT_TRUE(Parse({"--help"}).options.show_help);
  EXPECT_TRUE(Parse({"-h"}).options.show_help);
  EXPECT_TRUE(Parse({"--list-params"}).options.list_params);
}

TEST(ParseSplitOptions, DoubleDashEndsOptions) {
  // After -- a leading dash no longer marks an option, so "-odd name.wav" becomes an input.
  const ParseResult result = Parse({"--power", "3", "--", "-odd name.wav"});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.options.inputs, std::vector<std::string>{"-odd name.wav"});
}

TEST(ParseSplitOptions, CombinedShortOptionsAndValuesJoinedOn) {
  // In -qnro the last letter takes the next argument, stems, as its folder; in -vostems2 the text
  // after the o is the folder itself. The later -o wins, so stems2 remains. A lone - is an input,
  // not an option.
  const ParseResult result = Parse({"-qnro", "stems", "a.wav", "-vostems2", "b", "-", "--name", "kick"});
  ASSERT_TRUE(result.ok) << result.error;
  const SplitOptions& o = result.options;
  EXPECT_TRUE(o.quiet && o.no_clobber && o.recursive && o.verbose);
  EXPECT_EQ(o.output_folder, "stems2");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.wav", "b", "-"}));
  EXPECT_EQ(o.stdin_name, "kick");
  const ParseResult formats = Parse({"a.wav", "--format=FLOAT", "--type", "flac", "--json"});
  ASSERT_TRUE(formats.ok) << formats.error;
  EXPECT_EQ(*formats.options.stem_format.subtype, SF_FORMAT_FLOAT);
  EXPECT_EQ(formats.options.stem_format.type->type, SF_FORMAT_FLAC);
  EXPECT_TRUE(formats.options.json);
  EXPECT_TRUE(Parse({"--version"}).options.show_version);
}

// Every number is read by one grammar, whatever the locale.
TEST(ParseDecimal, OneGrammarInEveryLocale) {
  struct Case {
    const char* text;
    bool accepted;
    double value;
  };
  const Case cases[] = {{"5", true, 5.0},      {"-2.5", true, -2.5},  {"+3", true, 3.0},
                        {".5", true, 0.5},     {"5.", true, 5.0},     {"1e1", true, 10.0},
                        {"2.5E-1", true, 0.25}, {" 5", false, 0},     {"5 ", false, 0},
                        {"\t5", false, 0},     {"0x10", false, 0},   {"0x1p3", false, 0},
                        {"2,5", false, 0},     {"1e", false, 0},      {"inf", false, 0},
                        {"nan", false, 0},     {"", false, 0},        {"-", false, 0},
                        {"1e999", false, 0},   {"++1", false, 0}};
  // setlocale may reuse the memory behind its result, so the name is copied into saved before the
  // loop changes the locale.
  const char* previous = setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // setlocale answers null for a locale the machine lacks; that round is left out rather than
    // failed. de_DE matters because its decimal sign is a comma, which strtod would follow: 2,5
    // must stay refused and -2.5 accepted.
    if (setlocale(LC_ALL, locale) == nullptr) continue;
    for (const Case& c : cases) {
      double value = -99.0;
      EXPECT_EQ(ParseDecimal(c.text, &value), c.accepted) << locale << ": \"" << c.text << "\"";
      if (c.accepted) EXPECT_EQ(value, c.value) << locale << ": " << c.text;
    }
  }
  // The locale belongs to the whole process, so without this later tests would run in the last one
  // set.
  setlocale(LC_ALL, saved.c_str());
}

TEST(ParseSplitOptions, LaterSettingsWin) {
  const ParseResult result = Parse({"a.wav", "--slope", "3", "--slope", "4"});
  ASSERT_TRUE(result.ok);
  // The parser keeps both entries in order and drops neither; 4 wins by standing last, so the list
  // has to be applied from front to back.
  ASSERT_EQ(result.options.settings.size(), 2u);
  EXPECT_EQ(result.options.settings.back().value, 4.0);
}

struct BadCommandLine {
  std::vector<std::string> args;
  std::string message;  // expected inside the error
};

class ParseSplitOptionsRefuses : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(ParseSplitOptionsRefuses, WithOneClearLine) {
  const ParseResult result = Parse(GetParam().args);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(GetParam().message), std::string::npos) << result.error;
  EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
}

// Several rows sit just past a limit that RangeEndsAreAccepted takes: 101 against 100, -61 against
// -60, 0 and 65537 against 1 and 65536. The --power rows with abc, nan, inf, 5ms and an empty
// value share one message, which differs from the one for a value left out.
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
        BadCommandLine{{"a.wav", "--block", "0"}, "whole number from 1 to 65536"},
        BadCommandLine{{"a.wav", "--block", "-8"}, "whole number"},
        BadCommandLine{{"a.wav", "--block", "65537"}, "whole number"},
        BadCommandLine{{"a.wav", "--block", "64.5"}, "whole number"},
        BadCommandLine{{"a.wav", "-o"}, "-o needs a folder"},
        BadCommandLine{{"a.wav", "--plot"}, "--plot needs a file name"},
        BadCommandLine{{"a.wav", "--quiet=yes"}, "takes no value"},
        BadCommandLine{{"a.wav", "--louder"}, "unknown option --louder"},
        BadCommandLine{{"a.wav", "-x"}, "unknown option -x"}));

TEST(HelpText, NamesEveryOptionAndPreset) {
  const std::string text = UsageText(BrindleLikeCatalogue());
  for (const char* expected :
       {"Usage: brindle-split INPUT [options]", "--output DIR", "--preset NAME", "--block N",
        "--plot FILE.svg", "--list-params", "--quiet", "--help", "\"Parallel Shaper\"",
        "--attack-ratio VALUE", "Attack Ratio, 0.1 to 100.0 % (default 10.0)"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

TEST(HelpText, FitsEightyColumns) {
  const std::string text = UsageText(BrindleLikeCatalogue());
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LT(end - start, 80u) << text.substr(start, end - start);
  }
}

TEST(ParameterTable, ListsNameUnitRangeAndDefault) {
  const std::string table = ParameterTable(BrindleLikeCatalogue());
  // A header and one row per parameter.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 9);
  // rfind with position 0 can match at the start alone, which makes it a starts-with test.
  EXPECT_EQ(table.rfind("option", 0), 0u);
  const size_t row = table.find("--threshold");
  ASSERT_NE(row, std::string::npos);
  // Cuts out one row, so that a field found in another parameter's row cannot satisfy the checks.
  const std::string line = table.substr(row, table.find('\n', row) - row);
  for (const char* field : {"Threshold", "dB", "-60.0", "-20.0", "-30.0"}) {
    EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
  }
}

}  // namespace
}  // namespace split
