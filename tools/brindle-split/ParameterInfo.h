#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace split {

// What the command line needs to know about one effect parameter: how it is
// spelled as an option and which plain values it accepts.
struct ParameterInfo {
  int index = 0;          // in its plug-in
  std::uint32_t id = 0;   // stable, and the same in every plug-in that has the parameter
  std::string name;    // as the effect names it, e.g. "Attack Ratio"
  std::string option;  // without the leading dashes, e.g. "attack-ratio"
  std::string unit;    // the effect's label, e.g. "ms"
  double minimum = 0.0;
  double maximum = 1.0;
  double default_value = 0.0;
  int precision = 1;   // decimals shown
  // For a choice: the texts of the values minimum, minimum + 1, ... maximum.
  std::vector<std::string> choices;

  bool IsChoice() const { return !choices.empty(); }
};

// Which plug-in does the work: --shape asks for a shaper (one shaped signal per
// channel) instead of a splitter (two stems), --link for the one that links a
// pair of channels by one detector.
enum class EffectRole { kSplitter = 0, kLinkedSplitter, kShaper, kLinkedShaper };
constexpr int kEffectRoleCount = 4;
constexpr EffectRole kEffectRoles[] = {EffectRole::kSplitter, EffectRole::kLinkedSplitter,
                                       EffectRole::kShaper, EffectRole::kLinkedShaper};

constexpr EffectRole RoleFor(bool shape, bool link) {
  return static_cast<EffectRole>((shape ? 2 : 0) + (link ? 1 : 0));
}
constexpr bool Shapes(EffectRole role) { return static_cast<int>(role) >= 2; }
constexpr bool Links(EffectRole role) { return static_cast<int>(role) % 2 == 1; }

// The options that pick a role: "", "--link", "--shape", "--shape --link".
std::string RoleOptions(EffectRole role);

// The parameters and factory presets of one plug-in, in index order.
struct PluginCatalogue {
  std::string name;  // empty: the module has no plug-in for the role
  std::vector<ParameterInfo> parameters;
  std::vector<std::string> presets;

  const ParameterInfo* FindParameter(std::uint32_t id) const;
};

// One parameter as the command line offers it, with the first role (in the
// order of EffectRole) whose plug-in has it.
struct OfferedParameter {
  ParameterInfo info;
  EffectRole role;
};

// The plug-ins of every role: what the options are parsed against.
struct EffectCatalogue {
  std::array<PluginCatalogue, kEffectRoleCount> plugins;  // by EffectRole

  const PluginCatalogue& For(EffectRole role) const {
    return plugins[static_cast<size_t>(role)];
  }
  // Every parameter of any role once (by ID): the splitter's in index order,
  // then those the other roles add.
  std::vector<OfferedParameter> AllParameters() const;
};

// "Attack Ratio" -> "attack-ratio".
std::string OptionNameFor(const std::string& parameter_name);

// A plain value printed with the parameter's precision, e.g. "-30.0"; a
// choice's text.
std::string FormatPlainValue(const ParameterInfo& info, double value);

// "1.0 to 100.0 ms"; for a choice "Mix, Transient or Sustain".
std::string DescribeRange(const ParameterInfo& info);

// What --help calls the option's value: "MS", "PERCENT", "DB", "CHOICE" or "VALUE".
std::string ValueNameFor(const ParameterInfo& info);

}  // namespace split
