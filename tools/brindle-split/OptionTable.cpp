/*
 * Builds the command line's option descriptions and exit statuses as plain data. GeneralOptions
 * holds the fixed entries and fills in plug-in names, presets, format names and block limits from
 * their own tables, so those parts of the help follow the tables. ParameterOptions makes one entry
 * per effect parameter from what EffectCatalogue::AllParameters offers. OptionSynopsis spells an
 * entry of either list. Nothing is cached: each call builds a new list that owns its strings.
 */
#include "tools/brindle-split/OptionTable.h"

#include "tools/brindle-split/SplitOptions.h"
#include "tools/brindle-split/StemFormat.h"

namespace split {
// The separator depends on whether the text is still empty, not on the position, so an empty list
// gives "" and an empty name at the front brings no comma.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// GeneralOptions uses this list twice, in the help of --format and as the choices it accepts, so a
// format added to SampleFormatChoices() shows up in both, in the table's order.
std::vector<std::string> SampleFormatNames() {
  std::vector<std::string> names;
  for (const SampleFormatChoice& choice : SampleFormatChoices()) names.push_back(choice.name);
  return names;
}

// Serves --type in the same two ways, from FileTypeChoices().
std::vector<std::string> FileTypeNames() {
  std::vector<std::string> names;
  for (const FileTypeChoice& choice : FileTypeChoices()) names.push_back(choice.name);
  return names;
}

std::vector<OptionSpec> GeneralOptions(const EffectCatalogue& catalogue) {
  // References into the catalogue, needed only until the texts below are built: the returned specs
  // hold copies.
  const std::string& splitter = catalogue.For(EffectRole::kSplitter).name;
  const std::string& linked_splitter = catalogue.For(EffectRole::kLinkedSplitter).name;
  const std::string& shaper = catalogue.For(EffectRole::kShaper).name;
  const std::string& linked_shaper = catalogue.For(EffectRole::kLinkedShaper).name;
  // Entries are filled by position in the order of OptionSpec's fields. Those left out at the end
  // keep their defaults, so a flag gets ValueKind::kNone, no choices, and the parameter and role
  // fields that only kParameter entries use. A new option that takes a value needs both a value
  // name, which the synopsis shows, and a kind, which completion goes by.
  std::vector<OptionSpec> options = {
      {OptionId::kOutput, 'o', "output", "DIR",
       "write the stems (or shaped files) into DIR, created when missing; with -r, in the "
       "folders' own layout (under DIR/NAME/ for each of several folders)",
       ValueKind::kFolder},
      {OptionId::kRecursive, 'r', "recursive", "",
       "split the audio files in the folders given and in their sub-folders (not hidden "
       "files, nor stems or shaped files of an earlier run beside their input or partner "
       "stem: -v names them); follows no link to a folder, and says so"},
      {OptionId::kNoClobber, 'n', "no-clobber", "",
       "replace no existing file: stop before any work if a stem, a shaped file or the plot "
       "exists"},
      {OptionId::kSkipExisting, 0, "skip-existing", "",
       "leave out each input any of whose stems (or shaped file, or plot) exists, replacing "
       "nothing, and split the others; the summary names those left out"},
      {OptionId::kFormat, 0, "format", "FORMAT",
       "sample format of the stems or shaped files: " + JoinNames(SampleFormatNames()) +
           " (default: the input's)",
       ValueKind::kChoice, SampleFormatNames()},
      {OptionId::kType, 0, "type", "TYPE",
       "file type of the stems or shaped files: " + JoinNames(FileTypeNames()) + " (default: the input's)",
       ValueKind::kChoice, FileTypeNames()},
      {OptionId::kAllowFewerBits, 0, "allow-fewer-bits", "",
       "accept stems with a coarser sample format than the input's (e.g. --format 16 from 24 "
       "bit, or integers from float): they add up to the input rounded to it, and the summary "
       "says within how much; without it such a format is refused before any work"},
      {OptionId::kDither, 0, "dither", "",
       "round to a coarser sample format with TPDF dither (implies --allow-fewer-bits); the "
       "same input still gives the same bytes"},
      {OptionId::kAllowClipping, 0, "allow-clipping", "",
       "accept integer or lossy stems that go beyond full scale (from a hot float or decoded "
       "input): they are held there, and the summary says how many samples clipped; without "
       "it such stems are refused, before any work when the input's header states its peak, "
       "else at the first such sample, leaving no stem behind"},
      {OptionId::kName, 0, "name", "STEM",
       "name the stems of standard input (-) STEM.transient.EXT and STEM.sustain.EXT, or "
       "STEM.shaped.EXT with --shape (default: stdin)",
       ValueKind::kText},
      {OptionId::kLink, 0, "link", "",
       "link the channels in pairs, 1+2, 3+4 and so on, each pair through one " +
           linked_splitter + " (" + linked_shaper + " with --shape) whose one detector hears "
           "both; an odd last channel runs alone through " + splitter + " (" + shaper +
           "), as at Link 0"},
      {OptionId::kShape, 0, "shape", "",
       "write one shaped file STEM.shaped.EXT per input instead of the two stems, through " +
           shaper + " (" + linked_shaper + " with --link): the input with its parts "
           "weighted by --transient-gain and --sustain-gain (the input itself at 0 dB)"},
      {OptionId::kPreset, 0, "preset", "NAME",
       "factory preset: " + DescribePresets(catalogue), ValueKind::kChoice,
       AllPresetNames(catalogue)},
      {OptionId::kBlock, 0, "block", "N",
       "frames per processing block, 1 to " + std::to_string(kMaximumBlockFrames) + " (default " +
           std::to_string(kDefaultBlockFrames) + ")",
       ValueKind::kNumber},
      {OptionId::kJobs, 'j', "jobs", "N",
       "run the effect on at most N threads at once (default: as many as the cores this "
       "process may run on): N inputs at a time, or fewer with the channels of each spread "
       "over the rest",
       ValueKind::kNumber},
      {OptionId::kPlot, 0, "plot", "FILE.svg",
       "also draw the input and both stems (or the shaped signal) over time, one lane per "
       "channel (one input only)",
       ValueKind::kSvgFile},
      {OptionId::kJson, 0, "json", "",
       "print one JSON object per input on standard output (paths, format, statistics); "
       "with --list-params, the parameters as a JSON array"},
      {OptionId::kVerbose, 'v', "verbose", "",
       "also show the effective settings and the stems' peak, RMS and sum error"},
      {OptionId::kQuiet, 'q', "quiet", "",
       "print only warnings and errors (no progress bar, no summary, no notes)"},
      {OptionId::kListParams, 0, "list-params", "",
       "list the parameters with unit, range and default (of the plug-in --link and --shape "
       "pick)"},
      {OptionId::kVersion, 0, "version", "", "show the version"},
      {OptionId::kHelp, 'h', "help", "", "show this text"},
  };
  return options;
}

// Keeps the order of AllParameters(), so a parameter that several plug-ins share gives one option,
// listed under the first role that has it.
std::vector<OptionSpec> ParameterOptions(const EffectCatalogue& catalogue) {
  std::vector<OptionSpec> options;
  for (const OfferedParameter& offered : catalogue.AllParameters()) {
    const ParameterInfo& info = offered.info;
    // A number with unit "ms", range 1 to 100, default 10 and precision 1 reads "Attack, 1.0 to
    // 100.0 ms (default 10.0)"; a choice has a colon after its name and its texts in place of the
    // range.
    std::string help = info.name + (info.IsChoice() ? ": " : ", ") + DescribeRange(info) +
                       " (default " + FormatPlainValue(info, info.default_value) + ")";
    // The splitter needs no option to pick it, and RoleOptions() returns "" for it, which would
    // leave "; with " hanging. A parameter first found in the linked shaper ends in "; with
    // --shape --link".
    if (offered.role != EffectRole::kSplitter) help += "; with " + RoleOptions(offered.role);
    // Parameter options have no short letter and all share OptionId::kParameter, so the ID stored
    // below is what tells them apart. For a number the choices copied here are empty.
    OptionSpec option{OptionId::kParameter, 0, info.option, ValueNameFor(info), help,
                      info.IsChoice() ? ValueKind::kChoice : ValueKind::kNumber, info.choices};
    option.parameter = info.id;
    option.role = offered.role;
    options.push_back(option);
  }
  return options;
}

std::string OptionSynopsis(const OptionSpec& option) {
  std::string text;
  // The std::string makes this a concatenation; a bare "-" plus a char would be pointer
  // arithmetic.
  if (option.short_name != 0) text = std::string("-") + option.short_name + ", ";
  text += "--" + option.long_name;
  if (!option.value_name.empty()) text += " " + option.value_name;
  return text;
}

// Codes are text because the last one is a formula. Its examples match InterruptExitCode(), which
// adds the first signal's number to 128: SIGINT is 2, SIGTERM 15 and SIGHUP 1.
std::vector<ExitStatus> ExitStatuses() {
  return {{"0", "every input was split and all its files written"},
          {"1", "an input could not be read, split or written (the others still were), its "
                "stems could not hold it (clipping, fewer bits) without the option that accepts "
                "that, -n found a file it would replace, or standard output could not be "
                "written"},
          {"2", "a bad command line"},
          {"128+N", "stopped by signal N (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP)"}};
}

}  // namespace split
