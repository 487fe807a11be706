#pragma once

#include <string>
#include <vector>

namespace split {

// What the command line needs to know about one effect parameter: how it is
// spelled as an option and which plain values it accepts.
struct ParameterInfo {
  int index = 0;
  std::string name;    // as the effect names it, e.g. "Attack Ratio"
  std::string option;  // without the leading dashes, e.g. "attack-ratio"
  std::string unit;    // the effect's label, e.g. "ms"
  double minimum = 0.0;
  double maximum = 1.0;
  double default_value = 0.0;
  int precision = 1;   // decimals shown
};

// The parameters and factory presets of the effect, in index order.
struct EffectCatalogue {
  std::vector<ParameterInfo> parameters;
  std::vector<std::string> presets;
};

// "Attack Ratio" -> "attack-ratio".
std::string OptionNameFor(const std::string& parameter_name);

// A plain value printed with the parameter's precision, e.g. "-30.0".
std::string FormatPlainValue(const ParameterInfo& info, double value);

// "1.0 to 100.0 ms"
std::string DescribeRange(const ParameterInfo& info);

}  // namespace split
