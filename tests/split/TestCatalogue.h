#pragma once

#include "tools/brindle-split/ParameterInfo.h"

namespace split::testing {

// The effect's parameter table and presets as the command line sees them,
// written out so that the command-line tests do not need the effect itself.
inline EffectCatalogue BrindleLikeCatalogue() {
  EffectCatalogue catalogue;
  const struct {
    const char* name;
    const char* unit;
    double minimum, maximum, default_value;
  } rows[] = {
      {"Power", "ms", 0.0, 100.0, 10.0},          {"Attack", "ms", 1.0, 100.0, 10.0},
      {"Attack Ratio", "%", 0.1, 100.0, 10.0},    {"Release", "ms", 1.0, 100.0, 10.0},
      {"Release Ratio", "%", 0.1, 100.0, 100.0},  {"Threshold", "dB", -60.0, -20.0, -30.0},
      {"Slope", "-", 1.0, 10.0, 2.0},             {"Softness", "-", -4.0, 0.0, -2.0},
  };
  int index = 0;
  for (const auto& row : rows) {
    ParameterInfo info;
    info.index = index++;
    info.name = row.name;
    info.option = OptionNameFor(row.name);
    info.unit = row.unit;
    info.minimum = row.minimum;
    info.maximum = row.maximum;
    info.default_value = row.default_value;
    info.precision = 1;
    catalogue.parameters.push_back(info);
  }
  catalogue.presets = {"Serial Shaper", "Parallel Shaper"};
  return catalogue;
}

}  // namespace split::testing
