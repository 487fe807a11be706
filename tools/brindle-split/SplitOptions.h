#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/brindle-split/ParameterInfo.h"
#include "tools/brindle-split/StemFormat.h"

namespace split {

constexpr int kDefaultBlockFrames = 4096;
constexpr int kMaximumBlockFrames = 1 << 16;
constexpr int kMaximumJobs = 1024;

// The input name that stands for standard input.
inline constexpr const char* kStandardInput = "-";

struct ParameterSetting {
  int index;     // in the plug-in of the run's role
  double value;  // plain, inside the parameter's range
};

// Everything the command line asks for, validated against the parameters and
// presets of the plug-in that --link and --shape pick.
struct SplitOptions {
  std::vector<std::string> inputs;     // files, folders (with -r) and "-"
  std::string output_folder;           // empty: beside each input
  bool recursive = false;
  bool no_clobber = false;
  bool skip_existing = false;          // leave out inputs whose outputs exist
  StemFormatRequest stem_format;
  bool allow_clipping = false;
  bool allow_fewer_bits = false;       // also set by --dither
  bool dither = false;
  int jobs = 0;                        // threads in all; 0: as the cores allow
  std::string stdin_name = "stdin";    // the stems' name for "-"
  bool stdin_named = false;            // --name given
  bool link = false;                   // channels linked in pairs
  bool shape = false;                  // one shaped file instead of two stems
  std::optional<int> preset;           // index into the role's presets
  std::vector<ParameterSetting> settings;  // in command-line order; later ones win
  int block_frames = kDefaultBlockFrames;
  std::string plot_file;               // empty: no plot
  bool json = false;
  bool verbose = false;
  bool quiet = false;
  bool show_help = false;
  bool list_params = false;
  bool show_version = false;

  EffectRole Role() const { return RoleFor(shape, link); }
};

struct ParseResult {
  bool ok = false;
  SplitOptions options;
  std::string error;  // one line, set when !ok
};

// Parses the arguments after the program name: short options may be combined
// ("-qo DIR", "-oDIR"), long ones take "--name=value" or the next argument,
// and "--" ends the options. --help, --version and --list-params need no
// input; every other use needs at least one. Settings and presets that the
// plug-in of the role --link and --shape pick does not have are refused, with
// the options that would make sense of them.
ParseResult ParseSplitOptions(const std::vector<std::string>& args,
                              const EffectCatalogue& catalogue);

// Reads a decimal number the same way in every locale: an optional sign,
// digits with an optional point, an optional exponent; nothing else (no
// spaces, no hexadecimal, no infinity).
bool ParseDecimal(const std::string& text, double* value);

// A value in double quotes, its quotes and backslashes escaped.
std::string QuotedValue(const std::string& value);

// A value as error messages show it: as given, or in double quotes when it is
// empty or has spaces or quotes that would hide where it starts and ends.
std::string ShownValue(const std::string& value);

// Finds a preset by exact name, else by a unique case-insensitive match.
std::optional<int> FindPreset(const PluginCatalogue& plugin, const std::string& name);

// "\"Serial Shaper\", \"Parallel Shaper\""
std::string ListPresetNames(const PluginCatalogue& plugin);

// Every role's presets, each list once, under the options that pick it:
// "\"A\", \"B\"; with --link: \"C\"; with --shape: \"D\"".
std::string DescribePresets(const EffectCatalogue& catalogue);

// Every role's preset names, each once (for the shell's completion).
std::vector<std::string> AllPresetNames(const EffectCatalogue& catalogue);

}  // namespace split
