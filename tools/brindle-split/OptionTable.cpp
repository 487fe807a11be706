#include "tools/brindle-split/OptionTable.h"

#include "tools/brindle-split/SplitOptions.h"
#include "tools/brindle-split/StemFormat.h"

namespace split {
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::vector<std::string> SampleFormatNames() {
  std::vector<std::string> names;
  for (const SampleFormatChoice& choice : SampleFormatChoices()) names.push_back(choice.name);
  return names;
}

std::vector<std::string> FileTypeNames() {
  std::vector<std::string> names;
  for (const FileTypeChoice& choice : FileTypeChoices()) names.push_back(choice.name);
  return names;
}

std::vector<OptionSpec> GeneralOptions(const EffectCatalogue& catalogue) {
  const std::string& splitter = catalogue.For(EffectRole::kSplitter).name;
  const std::string& linked_splitter = catalogue.For(EffectRole::kLinkedSplitter).name;
  const std::string& shaper = catalogue.For(EffectRole::kShaper).name;
  const std::string& linked_shaper = catalogue.For(EffectRole::kLinkedShaper).name;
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
      {OptionId::kFormat, 0, "format", "FORMAT",
       "sample format of the stems or shaped files: " + JoinNames(SampleFormatNames()) +
           " (default: the input's)",
       ValueKind::kChoice, SampleFormatNames()},
      {OptionId::kType, 0, "type", "TYPE",
       "file type of the stems or shaped files: " + JoinNames(FileTypeNames()) + " (default: the input's)",
       ValueKind::kChoice, FileTypeNames()},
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
      {OptionId::kPlot, 0, "plot", "FILE.svg",
       "also draw the input and both stems (or the shaped signal) over time, one lane per "
       "channel (one input only)",
       ValueKind::kSvgFile},
      {OptionId::kJson, 0, "json", "",
       "print one JSON object per input on standard output (paths, format, statistics)"},
      {OptionId::kVerbose, 'v', "verbose", "",
       "also show the effective settings and the stems' peak, RMS and sum error"},
      {OptionId::kQuiet, 'q', "quiet", "",
       "print only warnings and errors (no progress bar, no summary)"},
      {OptionId::kListParams, 0, "list-params", "",
       "list the parameters with unit, range and default (of the plug-in --link and --shape "
       "pick)"},
      {OptionId::kVersion, 0, "version", "", "show the version"},
      {OptionId::kHelp, 'h', "help", "", "show this text"},
  };
  return options;
}

std::vector<OptionSpec> ParameterOptions(const EffectCatalogue& catalogue) {
  std::vector<OptionSpec> options;
  for (const OfferedParameter& offered : catalogue.AllParameters()) {
    const ParameterInfo& info = offered.info;
    std::string help = info.name + (info.IsChoice() ? ": " : ", ") + DescribeRange(info) +
                       " (default " + FormatPlainValue(info, info.default_value) + ")";
    if (offered.role != EffectRole::kSplitter) help += "; with " + RoleOptions(offered.role);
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
  if (option.short_name != 0) text = std::string("-") + option.short_name + ", ";
  text += "--" + option.long_name;
  if (!option.value_name.empty()) text += " " + option.value_name;
  return text;
}

std::vector<ExitStatus> ExitStatuses() {
  return {{"0", "every input was split and all its files written"},
          {"1", "an input could not be read, split or written (the others still were), or "
                "-n found a file it would replace"},
          {"2", "a bad command line"},
          {"128+N", "stopped by signal N (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP)"}};
}

}  // namespace split
