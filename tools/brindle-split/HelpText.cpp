/*
 * Builds the tool's help text and parameter listings as strings, from the effect catalogue and the
 * option tables. UsageText joins the wrapped paragraphs of DescriptionParagraphs with rows of
 * options, parameters and exit statuses, laying out the first column with Pad and the second with
 * Wrap. ParameterTable and ParameterJson go through the same parameters of one plug-in, one for
 * reading and one for programs. Nothing is printed here and no state is kept between calls.
 */
#include "tools/brindle-split/HelpText.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/brindle-split/JsonText.h"
#include "tools/brindle-split/OptionTable.h"
#include "tools/brindle-split/SplitOptions.h"

namespace split {
namespace {

// The result ends in at least one space even when the text fills the width, so two columns cannot
// run together: at width 4, "ab" gets two spaces and "abcd" gets one, which makes it 5 long.
std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// `text` in lines of at most `width` columns, broken at spaces; the lines
// after the first start with `indent` spaces.
std::string Wrap(const std::string& text, size_t width, size_t indent) {
  // Words gather in `line`, which moves to `wrapped` only when the next word would not fit. With
  // width 5 and indent 2, "aa bb cc" fills the first line exactly (2 + 1 + 2) and "cc" starts the
  // second after two spaces. The indent is not counted in `width`, so the caller must take it off
  // beforehand.
  std::string wrapped;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // An empty line takes any word, even one longer than `width`, which then overhangs whole;
    // without the first test such a word would put out an empty line before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      wrapped += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // The last line is still in `line`; it gets no newline, as the callers add their own.
  return wrapped + line;
}

}  // namespace

// A paragraph must hold no newline: Wrap breaks only at spaces and would count the newline as part
// of a word, so the lines around it would come out at the wrong length. The effects' names are
// looked up by role, so the text follows the catalogue.
std::vector<std::string> DescriptionParagraphs(const EffectCatalogue& catalogue) {
  const std::string& splitter = catalogue.For(EffectRole::kSplitter).name;
  const std::string& linked_splitter = catalogue.For(EffectRole::kLinkedSplitter).name;
  const std::string& shaper = catalogue.For(EffectRole::kShaper).name;
  const std::string& linked_shaper = catalogue.For(EffectRole::kLinkedShaper).name;
  return {
      "Splits audio files into a transient part and a sustained part that add up to the "
      "input. Every channel runs through its own " + splitter + " effect. Writes "
      "STEM.transient.EXT and STEM.sustain.EXT beside each INPUT (or into DIR) with the "
      "input's sample rate, channel count and sample format; integer stems add up to the "
      "input sample for sample. Stems of lossy inputs (MP3, Ogg) are written as WAV, 32 bit "
      "float, unless --format or --type is given. Reads what libsndfile reads: WAV, AIFF, "
      "FLAC, Ogg, MP3 and more; - reads standard input. Several inputs are split at once, "
      "across the cores the process may run on (-j sets how many).",
      "What the stems promise, and where it ends: they add up to the input, integer stems "
      "sample for sample, float stems within float rounding. A stem format that cannot hold "
      "that is refused, naming the choices, unless an option accepts it: fewer bits than the "
      "input's (--format 16 from 24 bit, integers from float or a decoded MP3) before any work, "
      "unless --allow-fewer-bits or --dither; integer or lossy stems beyond full scale unless "
      "--allow-clipping, before any work when the input's header states its peak (a float "
      "WAV's PEAK chunk), else at the first such sample, leaving no stem of that input behind. "
      "A lossy --type (ogg, opus, mp3) is taken as asked: its stems never add up exactly. "
      "Whatever was accepted, the notes and warnings, -v and --json say how many samples "
      "clipped and the largest sum error of the files as written (lossy ones decoded again "
      "to measure). A shaped file beyond full scale of an integer format is held there with a "
      "warning.",
      "With --link the channels are linked in pairs: 1+2, 3+4 and so on, each pair through one " +
          linked_splitter + " whose one detector hears both channels, so that a hit on one "
          "side moves both alike (Link 100 % unless --link-amount says otherwise). An odd last "
          "channel runs alone through " + splitter + ", as " + linked_splitter +
          " at Link 0 would split it.",
      "With --shape each input gives one file, STEM.shaped.EXT, instead of the two stems: "
      "the input with its transient and sustained parts weighted by --transient-gain and "
      "--sustain-gain, then by --output-gain, through " + shaper + " (" + linked_shaper +
          " with --link, in the same pairs). At 0 dB everywhere it is the input, sample for "
          "sample.",
      "Files are written under hidden names (.NAME.brindle-split.XXXXXX) and renamed when "
      "complete, an input's stems together under an advisory lock on their folder, so that "
      "runs into one folder leave one run's pair. Any signal that ends the run removes them; "
      "after SIGKILL or a crash, the next run into that folder removes those that are yours, "
      "at least 10 s old and locked by no process, with a note. Outputs that would be one "
      "file, or would write over an input, are found by device and inode and refused. "
      "Standard input, named pipes and <(...) are read once: WAV as it arrives, other "
      "formats first copied whole into $TMPDIR (else /tmp).",
  };
}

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
  // One column for the options and the parameters, another for the statuses.
  const auto widest = [](const std::vector<Row>& rows) {
    size_t width = 0;
    for (const Row& row : rows) width = std::max(width, row.first.size() + 2);
    return width;
  };
  const size_t width = std::max(widest(options), widest(parameters));
  // Within 80 columns: the second column wraps under itself.
  constexpr size_t kColumns = 79;
  const auto rows_text = [](const std::vector<Row>& rows, size_t width) {
    std::string text;
    for (const Row& row : rows) {
      // If the longest synopsis has 30 characters, the width is 32 with its gap: the second column
      // starts after 34 columns and has 79 - 2 - 32 = 45 for its text. The subtraction is
      // unsigned, so the width must stay below 77 and no synopsis may be longer than 74.
      text += "  " + Pad(row.first, width) +
              Wrap(row.second, kColumns - 2 - width, 2 + width) + "\n";
    }
    return text;
  };

  std::string description;
  for (const std::string& paragraph : DescriptionParagraphs(catalogue)) {
    description += Wrap(paragraph, kColumns, 0) + "\n\n";
  }
  return "Usage: brindle-split INPUT [options]\n"
         "   or: brindle-split INPUT... [-r] [-o DIR] [options]\n"
         "\n" +
         description +
         "Options:\n" +
         rows_text(options, width) +
         "\n"
         "Effect parameters (plain values in their units; applied after --preset):\n" +
         rows_text(parameters, width) +
         "\n"
         "Exit status:\n" +
         rows_text(statuses, widest(statuses)) +
         "On failure no stem of that input is left behind.\n";
}

// Makes every cell into text first, since a column's width is known only once its longest cell is,
// the header's included.
std::string ParameterTable(const PluginCatalogue& plugin) {
  const std::vector<std::string> header = {"option", "name", "unit", "minimum", "maximum",
                                           "default"};
  std::vector<std::vector<std::string>> rows = {header};
  for (const ParameterInfo& info : plugin.parameters) {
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
      // The last column stays unpadded so that the padding leaves no spaces at a line's end. The
      // others get two more than their longest cell: where that is 8 long, the next column starts
      // after 10.
      line += c + 1 < row.size() ? Pad(row[c], widths[c] + 2) : row[c];
    }
    table += line + "\n";
  }
  return table;
}

// Limits and defaults go out through JsonNumber, where ParameterTable uses FormatPlainValue. A
// plug-in without parameters gives "[]" and a newline.
std::string ParameterJson(const PluginCatalogue& plugin) {
  std::string json = "[";
  for (const ParameterInfo& info : plugin.parameters) {
    // Only the opening bracket alone has length 1, so each object but the first gets a comma
    // before it.
    if (json.size() > 1) json += ",";
    json += "{\"option\":" + JsonString("--" + info.option) + ",\"name\":" + JsonString(info.name) +
            ",\"unit\":" + JsonString(info.unit) + ",\"minimum\":" + JsonNumber(info.minimum) +
            ",\"maximum\":" + JsonNumber(info.maximum) +
            ",\"default\":" + JsonNumber(info.default_value);
    // A parameter that is no choice has no "choices" key at all, so a reader must test for the
    // key, not for an empty array.
    if (info.IsChoice()) {
      json += ",\"choices\":[";
      for (size_t i = 0; i < info.choices.size(); ++i) {
        json += (i == 0 ? "" : ",") + JsonString(info.choices[i]);
      }
      json += "]";
    }
    json += "}";
  }
  return json + "]\n";
}

}  // namespace split
