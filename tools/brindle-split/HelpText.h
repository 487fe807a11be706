#pragma once

#include <string>
#include <vector>

#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// What the tool does, in paragraphs of one line each, with the plug-ins'
// names (for --help, which wraps them, and the man page).
std::vector<std::string> DescriptionParagraphs(const EffectCatalogue& catalogue);

// The --help text.
std::string UsageText(const EffectCatalogue& catalogue);

// The --list-params table: option, name, unit, range and default of each
// parameter of one plug-in.
std::string ParameterTable(const PluginCatalogue& plugin);

// The same with --json: one array of {"option", "name", "unit", "minimum",
// "maximum", "default"} objects (and "choices" for a choice), on one line.
std::string ParameterJson(const PluginCatalogue& plugin);

}  // namespace split
