#pragma once

#include <optional>
#include <vector>

#include "tools/brindle-split/SplitOptions.h"

namespace split {

// How every effect instance of a run is set up: a preset first, then the
// single parameter settings in order.
struct EffectSettings {
  std::optional<int> preset;
  std::vector<ParameterSetting> settings;
};

}  // namespace split
