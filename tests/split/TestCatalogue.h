/*
 * Builds a fixed catalogue of four plug-ins for tests that need parameter names, ranges and
 * presets. The rows are grouped into those every plug-in has, the link amount and the shaper's
 * own; each role receives the groups that Links and Shapes say it has. The order of adding
 * matters, because a parameter's index is its place in the plug-in's list.
 */
#pragma once

#include <string>
#include <vector>

#include "tools/brindle-split/ParameterInfo.h"

namespace split::testing {

// The plug-ins' parameter tables and presets as the command line sees them,
// written out so that the command-line tests do not need the effect itself.
inline EffectCatalogue BrindleLikeCatalogue() {
  struct Row {
    unsigned id;
    const char* name;
    const char* option;
    const char* unit;
    double minimum, maximum, default_value;
    int precision;
  };
  const Row splitter[] = {
      {0, "Power", "power", "ms", 0.0, 100.0, 10.0, 1},
      {1, "Attack", "attack", "ms", 1.0, 100.0, 10.0, 1},
      {2, "Attack Ratio", "attack-ratio", "%", 0.1, 100.0, 10.0, 1},
      {3, "Release", "release", "ms", 1.0, 100.0, 10.0, 1},
      {4, "Release Ratio", "release-ratio", "%", 0.1, 100.0, 100.0, 1},
      {5, "Threshold", "threshold", "dB", -60.0, -20.0, -30.0, 1},
      {6, "Slope", "slope", "-", 1.0, 10.0, 2.0, 1},
      {7, "Softness", "softness", "-", -4.0, 0.0, -2.0, 1},
  };
  const Row link = {8, "Link", "link-amount", "%", 0.0, 100.0, 100.0, 1};
  const Row shaper[] = {
      {9, "Transient Gain", "transient-gain", "dB", -60.0, 12.0, 0.0, 1},
      {10, "Sustain Gain", "sustain-gain", "dB", -60.0, 12.0, 0.0, 1},
      {11, "Listen", "listen", "-", 0.0, 2.0, 0.0, 0},
      {12, "Output", "output-gain", "dB", -24.0, 12.0, 0.0, 1},
  };
  // The id belongs to the row, the index to the plug-in. They part where a group is left out: in a
  // plug-in that shapes without linking, Transient Gain keeps id 9 but has index 8.
  const auto add = [](PluginCatalogue& plugin, const Row& row) {
    ParameterInfo info;
    info.index = static_cast<int>(plugin.parameters.size());
    info.id = row.id;
    info.name = row.name;
    info.option = row.option;
    info.unit = row.unit;
    info.minimum = row.minimum;
    info.maximum = row.maximum;
    info.default_value = row.default_value;
    info.precision = row.precision;
    // Listen runs from 0 to 2 with no decimals, so its three values match these names in order.
    if (row.id == 11) info.choices = {"Mix", "Transient", "Sustain"};
    plugin.parameters.push_back(info);
  };

  EffectCatalogue catalogue;
  const std::vector<std::string> shaper_presets = {"Neutral", "More Attack", "Softer Attack",
                                                  "More Body", "Tighter"};
  const struct {
    EffectRole role;
    const char* name;
    std::vector<std::string> presets;
  } plugins[] = {
      {EffectRole::kSplitter, "Brindle", {"Serial Shaper", "Parallel Shaper"}},
      {EffectRole::kLinkedSplitter, "Brindle Stereo", {"Linked", "Independent Channels"}},
      {EffectRole::kShaper, "Brindle Shaper", shaper_presets},
      {EffectRole::kLinkedShaper, "Brindle Shaper Stereo", shaper_presets},
  };
  for (const auto& p : plugins) {
    // The role's value picks the slot, so the order of the table above does not decide where a
    // plug-in lands.
    PluginCatalogue& plugin = catalogue.plugins[static_cast<size_t>(p.role)];
    plugin.name = p.name;
    plugin.presets = p.presets;
    for (const Row& row : splitter) add(plugin, row);
    if (Links(p.role)) add(plugin, link);
    if (Shapes(p.role)) {
      for (const Row& row : shaper) add(plugin, row);
    }
  }
  return catalogue;
}

}  // namespace split::testing
