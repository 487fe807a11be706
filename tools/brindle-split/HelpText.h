#pragma once

#include <string>

#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// The --help text.
std::string UsageText(const EffectCatalogue& catalogue);

// The --list-params table: option, name, unit, range and default of each parameter.
std::string ParameterTable(const EffectCatalogue& catalogue);

}  // namespace split
