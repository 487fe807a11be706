#pragma once

#include <string>

#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// The manual page brindle-split.1 (roff, man macros), from the same option
// table, description and exit statuses as --help.
std::string ManPage(const EffectCatalogue& catalogue, const std::string& version);

// A bash completion script for brindle-split, from the same option table:
// option names, the choices of --format, --type and --preset, folders after
// -o, SVG names after --plot, files elsewhere.
std::string BashCompletion(const EffectCatalogue& catalogue);

}  // namespace split
