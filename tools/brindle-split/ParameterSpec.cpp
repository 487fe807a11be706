/*
 * Spells parameter names as options and prints their values and ranges from a ParameterSpec.
 */
#include "tools/brindle-split/ParameterSpec.h"

#include <cctype>
#include <cstdio>

namespace split {

std::string OptionNameFor(const std::string& parameter_name) {
  std::string option;
  for (char c : parameter_name) {
    // The cast is needed because isalnum is undefined for negative char values, which bytes beyond
    // ASCII can be.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!option.empty() && option.back() != '-') {
      option += '-';
    }
  }
  while (!option.empty() && option.back() == '-') option.pop_back();
  return option;
}

std::string FormatPlainValue(const ParameterSpec& spec, double value) {
  char text[64];
  // The precision sets the decimals: 2.5 with precision 2 prints "2.50".
  std::snprintf(text, sizeof text, "%.*f", spec.precision, value);
  return text;
}

std::string DescribeRange(const ParameterSpec& spec) {
  std::string range = FormatPlainValue(spec, spec.minimum) + " to " +
                      FormatPlainValue(spec, spec.maximum);
  if (!spec.unit.empty() && spec.unit != "-") range += " " + spec.unit;
  return range;
}

}  // namespace split
