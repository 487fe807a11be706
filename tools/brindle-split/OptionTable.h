#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// What the shell may complete after an option.
enum class ValueKind { kNone, kFolder, kFile, kSvgFile, kChoice, kNumber, kText };

enum class OptionId {
  kOutput, kRecursive, kNoClobber, kFormat, kType, kName, kLink, kShape, kPreset, kBlock, kPlot,
  kJson, kVerbose, kQuiet, kListParams, kVersion, kHelp, kParameter,
  kSkipExisting, kJobs, kAllowClipping, kAllowFewerBits, kDither
};

// One command-line option: what --help, the man page and the shell completion
// show, and what the parser accepts.
struct OptionSpec {
  OptionId id;
  char short_name;         // 0: none
  std::string long_name;   // without the dashes
  std::string value_name;  // empty: a flag
  std::string help;        // one sentence
  ValueKind kind = ValueKind::kNone;
  std::vector<std::string> choices = {};  // for kChoice
  // For kParameter: the parameter's ID, and the first role that has it.
  std::uint32_t parameter = 0;
  EffectRole role = EffectRole::kSplitter;
};

// Every general option, in the order --help lists them.
std::vector<OptionSpec> GeneralOptions(const EffectCatalogue& catalogue);

// One option per effect parameter of any role ("--attack MS"), those of the
// splitter first.
std::vector<OptionSpec> ParameterOptions(const EffectCatalogue& catalogue);

// "-o, --output DIR", "--plot FILE.svg".
std::string OptionSynopsis(const OptionSpec& option);

// The stems' sample formats and file types --format and --type take.
std::vector<std::string> SampleFormatNames();
std::vector<std::string> FileTypeNames();

// "a, b, c"
std::string JoinNames(const std::vector<std::string>& names);

// The exit statuses, as --help and the man page list them.
struct ExitStatus {
  std::string code;
  std::string meaning;
};
std::vector<ExitStatus> ExitStatuses();

}  // namespace split
