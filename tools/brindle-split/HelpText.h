#pragma once

#include <string>

#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// What the tool does, a paragraph of lines of at most 80 columns (for --help
// and the man page).
extern const char* const kDescription;

// The --help text.
std::string UsageText(const EffectCatalogue& catalogue);

// The --list-params table: option, name, unit, range and default of each parameter.
std::string ParameterTable(const EffectCatalogue& catalogue);

}  // namespace split
