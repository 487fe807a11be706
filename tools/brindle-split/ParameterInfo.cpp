/*
 * Derives option names and printable values from an effect's parameters.
 */
#include "tools/brindle-split/ParameterInfo.h"

#include <cctype>
#include <cstdio>

namespace split {

std::string OptionNameFor(const std::string& parameter_name) {
  std::string option;
  for (char c : parameter_name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!option.empty() && option.back() != '-') {
      // A hyphen is added only after a letter or digit, so runs collapse and none leads: "Mix
      // (Wet)" becomes "mix-wet", its trailing hyphen dropped below.
      option += '-';
    }
  }
  while (!option.empty() && option.back() == '-') option.pop_back();
  return option;
}

std::string FormatPlainValue(const ParameterInfo& info, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", info.precision, value);
  return text;
}

std::string DescribeRange(const ParameterInfo& info) {
  std::string range = FormatPlainValue(info, info.minimum) + " to " +
                      FormatPlainValue(info, info.maximum);
  // A unit of "-" counts as no unit.
  if (!info.unit.empty() && info.unit != "-") range += " " + info.unit;
  return range;
}

}  // namespace split
