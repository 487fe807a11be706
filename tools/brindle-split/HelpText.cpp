/*
 * Lays out the --help text and the parameter table from the option specs and the effect's
 * catalogue passed in. UsageText turns options, parameters and exit statuses into pairs of left
 * and right text, measures the left column, then pads the left and wraps the right. ParameterTable
 * measures each of its columns by itself and wraps nothing. No state is kept between calls.
 */
#include "tools/brindle-split/HelpText.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/brindle-split/OptionTable.h"
#include "tools/brindle-split/SplitOptions.h"

namespace split {
namespace {

// Text that fills or exceeds the width still gets one space after it, so two columns never run
// together.
std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// `text` in lines of at most `width` columns, broken at spaces; the lines
// after the first start with `indent` spaces.
std::string Wrap(const std::string& text, size_t width, size_t indent) {
  std::string wrapped;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The 1 counts the space before the word. A word wider than the line is never cut but gets a
    // line to itself. With width 5 and indent 2, "aa bb cc" keeps "aa bb" (exactly 5), then breaks
    // before "cc", giving "aa bb", newline, two spaces, "cc".
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      wrapped += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return wrapped + line;
}

}  // namespace

const char* const kDescription =
    "Splits audio files into a transient part and a sustained part that add up to\n"
    "the input. Every channel runs through its own Brindle effect. Writes\n"
    "STEM.transient.EXT and STEM.sustain.EXT beside each INPUT (or into DIR) with\n"
    "the input's sample rate, channel count and sample format; integer stems add up\n"
    "to the input sample for sample. Stems of lossy inputs (MP3, Ogg) are written\n"
    "as WAV, 32 bit float, unless --format or --type is given. Reads what\n"
    "libsndfile reads: WAV, AIFF, FLAC, Ogg, MP3 and more; - reads standard input.\n"
    "Several inputs are split at once, across all cores.\n";

std::string UsageText(const EffectCatalogue& catalogue) {
  using Row = std::pair<std::string, std::string>;
  std::vector<Row> options;
  for (const OptionSpec& option : GeneralOptions(catalogue)) {
    options.push_back({OptionSynopsis(option), option.help});
  }
  std::vector<Row> parameters;
  for (const OptionSpec& option : ParameterOptions(catalogue)) {
    parameters.push_back({OptionSynopsis(option), option.help});
  }
  std::vector<Row> statuses;
  for (const ExitStatus& status : ExitStatuses()) statuses.push_back({status.code, status.meaning});
  // One column for all lists.
  size_t width = 0;
  // The 2 is the gap after the longest entry: "-o, --output DIR" has 16 characters and so needs a
  // width of 18. Exit codes are not measured, being shorter than the option entries.
  for (const Row& row : options) width = std::max(width, row.first.size() + 2);
  for (const Row& row : parameters) width = std::max(width, row.first.size() + 2);
  // Within 80 columns: the second column wraps under itself.
  constexpr size_t kColumns = 79;
  // The margin of 2, the left column and the wrapped text add up to kColumns. With a width of 30
  // the text gets 47 columns and its further lines are indented by 32, so they end at column 79
  // too.
  const auto rows_text = [width](const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) {
      text += "  " + Pad(row.first, width) +
              Wrap(row.second, kColumns - 2 - width, 2 + width) + "\n";
    }
    return text;
  };

  return "Usage: brindle-split INPUT [options]\n"
         "   or: brindle-split INPUT... [-r] [-o DIR] [options]\n"
         "\n" +
         std::string(kDescription) +
         "\n"
         "Options:\n" +
         rows_text(options) +
         "\n"
         "Effect parameters (plain values in their units; applied after --preset):\n" +
         rows_text(parameters) +
         "\n"
         "Exit status:\n" +
         rows_text(statuses) +
         "On failure no stem of that input is left behind.\n";
}

std::string ParameterTable(const EffectCatalogue& catalogue) {
  const std::vector<std::string> header = {"option", "name", "unit", "minimum", "maximum",
                                           "default"};
  // The header is the first row, so its titles count towards the column widths like any cell.
  std::vector<std::vector<std::string>> rows = {header};
  for (const ParameterInfo& info : catalogue.parameters) {
    rows.push_back({"--" + info.option, info.name, info.unit, FormatPlainValue(info, info.minimum),
                    FormatPlainValue(info, info.maximum),
                    FormatPlainValue(info, info.default_value)});
  }
  std::vector<size_t> widths(header.size(), 0);
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      // The last cell is left unpadded so that lines carry no trailing spaces.
      line += c + 1 < row.size() ? Pad(row[c], widths[c] + 2) : row[c];
    }
    table += line + "\n";
  }
  return table;
}

}  // namespace split
