#include "tools/brindle-split/HelpText.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/brindle-split/SplitOptions.h"

namespace split {
namespace {

std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string UsageText(const EffectCatalogue& catalogue) {
  using Row = std::pair<std::string, std::string>;
  const std::vector<Row> options = {
      {"-o, --output DIR", "write the stems into DIR (created when missing)"},
      {"--preset NAME", "start from a factory preset: " + ListPresetNames(catalogue)},
      {"--block N", "frames per processing block, 1 to " + std::to_string(kMaximumBlockFrames) +
                        " (default " + std::to_string(kDefaultBlockFrames) + ")"},
      {"--plot FILE.svg", "also draw the input and both stems over time"},
      {"--list-params", "list the parameters with unit, range and default"},
      {"-q, --quiet", "print only warnings and errors (no progress bar, no summary)"},
      {"-h, --help", "show this text"},
  };
  std::vector<Row> parameters;
  for (const ParameterInfo& info : catalogue.parameters) {
    parameters.push_back({"--" + info.option + " VALUE",
                          info.name + ", " + DescribeRange(info) + " (default " +
                              FormatPlainValue(info, info.default_value) + ")"});
  }
  // One column for both lists.
  size_t width = 0;
  for (const Row& row : options) width = std::max(width, row.first.size() + 2);
  for (const Row& row : parameters) width = std::max(width, row.first.size() + 2);
  const auto rows_text = [width](const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) text += "  " + Pad(row.first, width) + row.second + "\n";
    return text;
  };

  return "Usage: brindle-split INPUT [options]\n"
         "\n"
         "Splits an audio file into a transient part and a sustained part that add up to\n"
         "the input. Every channel runs through its own Brindle effect. Writes\n"
         "STEM.transient.EXT and STEM.sustain.EXT beside INPUT (or into DIR) with the\n"
         "input's sample rate, channel count and sample format. Reads what libsndfile\n"
         "reads: WAV, AIFF, FLAC, Ogg and more.\n"
         "\n"
         "Options:\n" +
         rows_text(options) +
         "\n"
         "Effect parameters (plain values in their units; applied after --preset):\n" +
         rows_text(parameters) +
         "\n"
         "Exit status: 0 when both stems were written, 1 when reading, processing or\n"
         "writing failed, 2 for a bad command line. On failure no stem is left behind.\n";
}

std::string ParameterTable(const EffectCatalogue& catalogue) {
  const std::vector<std::string> header = {"option", "name", "unit", "minimum", "maximum",
                                           "default"};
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
      line += c + 1 < row.size() ? Pad(row[c], widths[c] + 2) : row[c];
    }
    table += line + "\n";
  }
  return table;
}

}  // namespace split
