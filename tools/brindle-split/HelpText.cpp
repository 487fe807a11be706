#include "tools/brindle-split/HelpText.h"

#include <algorithm>
#include <vector>

#include "tools/brindle-split/SplitOptions.h"

namespace split {
namespace {

std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string UsageText(const EffectCatalogue& catalogue) {
  std::string text =
      "Usage: brindle-split INPUT [options]\n"
      "\n"
      "Splits an audio file into a transient part and a sustained part that add up to\n"
      "the input. Every channel runs through its own Brindle effect. Writes\n"
      "STEM.transient.EXT and STEM.sustain.EXT beside INPUT (or into DIR) with the\n"
      "input's sample rate, channel count and sample format. Reads what libsndfile\n"
      "reads: WAV, AIFF, FLAC, Ogg and more.\n"
      "\n"
      "Options:\n"
      "  -o, --output DIR    write the stems into DIR (created when missing)\n"
      "  --preset NAME       start from a factory preset: " + ListPresetNames(catalogue) + "\n"
      "  --block N           frames per processing block, 1 to " +
      std::to_string(kMaximumBlockFrames) + " (default " + std::to_string(kDefaultBlockFrames) +
      ")\n"
      "  --plot FILE.svg     also draw the input and both stems over time\n"
      "  --list-params       list the parameters with unit, range and default\n"
      "  -q, --quiet         no progress bar and no summary; warnings and errors\n"
      "                      still go to stderr\n"
      "  -h, --help          show this text\n"
      "\n"
      "Effect parameters (plain values in their units; applied after --preset):\n";
  for (const ParameterSpec& spec : catalogue.parameters) {
    text += "  " + Pad("--" + spec.option + " VALUE", 20) + spec.name + ", " +
            DescribeRange(spec) + " (default " + FormatPlainValue(spec, spec.default_value) +
            ")\n";
  }
  text +=
      "\n"
      "Exit status: 0 when both stems were written, 1 when reading, processing or\n"
      "writing failed, 2 for a bad command line. On failure no stem is left behind.\n";
  return text;
}

std::string ParameterTable(const EffectCatalogue& catalogue) {
  const std::vector<std::string> header = {"option", "name", "unit", "minimum", "maximum",
                                           "default"};
  std::vector<std::vector<std::string>> rows = {header};
  for (const ParameterSpec& spec : catalogue.parameters) {
    rows.push_back({"--" + spec.option, spec.name, spec.unit, FormatPlainValue(spec, spec.minimum),
                    FormatPlainValue(spec, spec.maximum),
                    FormatPlainValue(spec, spec.default_value)});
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
