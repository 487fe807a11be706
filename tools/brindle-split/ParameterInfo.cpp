/*
 * Turns effect parameters into command-line wording and merges the parameter lists of the plug-ins
 * into one. DescribeRange prints both ends of a range through FormatPlainValue, so they have the
 * same decimals as a default shown beside them. The functions keep no state and read only what
 * they are given.
 */
#include "tools/brindle-split/ParameterInfo.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace split {

std::string RoleOptions(EffectRole role) {
  std::string options = Shapes(role) ? "--shape" : "";
  if (Links(role)) options += std::string(options.empty() ? "" : " ") + "--link";
  return options;
}

const ParameterInfo* PluginCatalogue::FindParameter(std::uint32_t id) const {
  for (const ParameterInfo& info : parameters) {
    // Points into the catalogue's own vector, so it holds only while that vector is unchanged.
    if (info.id == id) return &info;
  }
  return nullptr;
}

std::vector<OfferedParameter> EffectCatalogue::AllParameters() const {
  std::vector<OfferedParameter> all;
  for (EffectRole role : kEffectRoles) {
    for (const ParameterInfo& info : For(role).parameters) {
      bool known = false;
      // The first role in kEffectRoles order wins: a later plug-in's name, range or default for
      // the same ID is dropped.
      for (const OfferedParameter& offered : all) known = known || offered.info.id == info.id;
      if (!known) all.push_back({info, role});
    }
  }
  return all;
}

// A run of other characters becomes one dash, with none at either end: "Mix (Wet)" gives
// "mix-wet".
std::string OptionNameFor(const std::string& parameter_name) {
  std::string option;
  for (char c : parameter_name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!option.empty() && option.back() != '-') {
      option += '-';
    }
  }
  while (!option.empty() && option.back() == '-') option.pop_back();
  return option;
}

std::string FormatPlainValue(const ParameterInfo& info, double value) {
  if (info.IsChoice()) {
    // With minimum 1, the value 2.6 rounds to position 2, the third text. A position outside the
    // list, or NaN, is printed as a number instead.
    const double position = std::round(value - info.minimum);
    if (position >= 0 && position < static_cast<double>(info.choices.size())) {
      return info.choices[static_cast<size_t>(position)];
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", info.precision, value);
  return text;
}

std::string DescribeRange(const ParameterInfo& info) {
  if (info.IsChoice()) {
    std::string list;
    for (size_t i = 0; i < info.choices.size(); ++i) {
      if (i > 0) list += i + 1 == info.choices.size() ? " or " : ", ";
      list += info.choices[i];
    }
    return list;
  }
  std::string range = FormatPlainValue(info, info.minimum) + " to " +
                      FormatPlainValue(info, info.maximum);
  if (!info.unit.empty() && info.unit != "-") range += " " + info.unit;
  return range;
}

std::string ValueNameFor(const ParameterInfo& info) {
  if (info.IsChoice()) return "CHOICE";
  if (info.unit == "%") return "PERCENT";
  // An empty unit, or one with any non-letter such as "1/s", gives "VALUE".
  bool letters = !info.unit.empty();
  std::string name;
  for (char c : info.unit) {
    letters = letters && std::isalpha(static_cast<unsigned char>(c));
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return letters ? name : "VALUE";
}

}  // namespace split
