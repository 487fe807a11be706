#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/brindle-split/ParameterInfo.h"

namespace split {

constexpr int kDefaultBlockFrames = 4096;
constexpr int kMaximumBlockFrames = 1 << 16;

struct ParameterSetting {
  int index;
  double value;  // plain, inside the parameter's range
};

// Everything the command line asks for, validated against the effect's
// parameters and presets.
struct SplitOptions {
  std::string input;
  std::string output_folder;           // empty: beside the input
  std::optional<int> preset;           // index into the catalogue's presets
  std::vector<ParameterSetting> settings;  // in command-line order; later ones win
  int block_frames = kDefaultBlockFrames;
  std::string plot_file;               // empty: no plot
  bool quiet = false;
  bool show_help = false;
  bool list_params = false;
};

struct ParseResult {
  bool ok = false;
  SplitOptions options;
  std::string error;  // one line, set when !ok
};

// Parses the arguments after the program name. --help and --list-params need no
// input; every other use needs exactly one INPUT.
ParseResult ParseSplitOptions(const std::vector<std::string>& args,
                              const EffectCatalogue& catalogue);

// Finds a preset by exact name, else by a unique case-insensitive match.
std::optional<int> FindPreset(const EffectCatalogue& catalogue, const std::string& name);

// "\"Serial Shaper\", \"Parallel Shaper\""
std::string ListPresetNames(const EffectCatalogue& catalogue);

}  // namespace split
