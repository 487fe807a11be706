/*
 * Turns the argument list into SplitOptions or one error text. A single pass looks each option up
 * in a table built from the catalogue and passes it to Apply, which checks the value and stores
 * it. Parameter settings and preset names are set aside meanwhile, because the plug-in they belong
 * to depends on --link and --shape, which may come later. Resolve then matches them against the
 * plug-in of the final role, and checks across several options come last. The first error ends the
 * parse. The remaining public functions read numbers and find or word presets and values, for
 * messages among other uses.
 */
#include "tools/brindle-split/SplitOptions.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tools/brindle-split/OptionTable.h"

namespace split {
namespace {

// Unlike std::isdigit this does not depend on the locale and is defined for negative char values
// too, as bytes of UTF-8 text can be.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The grammar ParseDecimal accepts, checked before from_chars (which would
// take "inf", "nan" and hexadecimal digits in other modes).
bool LooksDecimal(const std::string& text) {
  // Accepts "5", "-.5", "3." and "1e-3"; refuses an empty text, ".", "e5" and "1e".
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Counts the digits on both sides of the point together, so that either side may be empty but
  // not both.
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over makes the text no number: "5ms" stops at 1 of 3 characters.
  return i == text.size();
}

// A whole number from 1 to `maximum`, in plain digits.
bool ParseCount(const std::string& text, int maximum, int* count) {
  double value = 0.0;
  // The digit test refuses signs, points and exponents that ParseDecimal would take, so "+4" and
  // "1e3" are no counts. An empty text passes this test and fails in ParseDecimal.
  if (text.find_first_not_of("0123456789") != std::string::npos || !ParseDecimal(text, &value)) {
    return false;
  }
  // Compared as a double before the cast, so that "99999999999" is refused by the maximum instead
  // of overflowing an int. A refused text leaves *count as it was.
  if (value < 1 || value > maximum) return false;
  *count = static_cast<int>(value);
  return true;
}

bool ParseBlockFrames(const std::string& text, int* frames) {
  return ParseCount(text, kMaximumBlockFrames, frames);
}

// Whether a name ends in the extension of an audio file type (what -o would
// take for a file name by mistake).
bool NamesAnAudioFile(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  // A slash after the last dot means that the dot belongs to a folder: "a.aif/out" has no
  // extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  const std::string extension = name.substr(dot + 1);
  for (const FileTypeChoice& choice : FileTypeChoices()) {
    if (strcasecmp(choice.name.c_str(), extension.c_str()) == 0) return true;
  }
  // Extensions looked for besides the names --type offers. Case is ignored, so "take.AIF" counts.
  for (const char* other : {"aif", "oga", "wave"}) {
    if (strcasecmp(other, extension.c_str()) == 0) return true;
  }
  return false;
}

ParseResult Fail(std::string message) {
  ParseResult result;
  result.error = std::move(message);
  return result;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The length is tested first, since a tail longer than the text would put the pointer before its
  // start.
  return text.size() >= tail.size() &&
         strcasecmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

// The settings and presets as given, resolved once the role is known.
struct GivenSetting {
  // The option as typed, for the messages Resolve may have to give.
  std::string spelled;
  // The id and not an index, because an index belongs to one plug-in's list and the plug-in is not
  // settled yet.
  std::uint32_t id;
  // Already within the range of the offered parameter; for a choice, the minimum plus the position
  // of its text.
  double value;
};
struct GivenOptions {
  std::vector<GivenSetting> settings;
  std::vector<std::string> presets;  // the last one counts; each must exist
};

// A choice parameter's value by its text (ignoring case).
std::optional<double> ChoiceValue(const ParameterInfo& info, const std::string& text) {
  for (size_t i = 0; i < info.choices.size(); ++i) {
    if (strcasecmp(info.choices[i].c_str(), text.c_str()) == 0) {
      // Choices lie one apart from the minimum up: with a minimum of 0 the third text gives 2.
      return info.minimum + static_cast<double>(i);
    }
  }
  return std::nullopt;
}

// Applies one option with its value (empty for flags); answers an error, or
// an empty string.
std::string Apply(const OptionSpec& option, const std::string& spelled, const std::string& value,
                  const std::vector<OfferedParameter>& parameters, SplitOptions& options,
                  GivenOptions& given) {
  // A case that returns an empty string early has succeeded, just like one that breaks out of the
  // switch.
  switch (option.id) {
    case OptionId::kHelp: options.show_help = true; break;
    case OptionId::kVersion: options.show_version = true; break;
    case OptionId::kListParams: options.list_params = true; break;
    case OptionId::kQuiet: options.quiet = true; break;
    case OptionId::kVerbose: options.verbose = true; break;
    case OptionId::kJson: options.json = true; break;
    case OptionId::kRecursive: options.recursive = true; break;
    case OptionId::kNoClobber: options.no_clobber = true; break;
    case OptionId::kSkipExisting: options.skip_existing = true; break;
    case OptionId::kAllowClipping: options.allow_clipping = true; break;
    case OptionId::kAllowFewerBits: options.allow_fewer_bits = true; break;
    case OptionId::kDither:
      // Sets both, so that --dither needs no --allow-fewer-bits beside it.
      options.dither = true;
      options.allow_fewer_bits = true;
      break;
    case OptionId::kJobs:
      // As 1 is the least accepted, no value given here can be the 0 for which Split takes the
      // number of cores.
      if (!ParseCount(value, kMaximumJobs, &options.jobs)) {
        return spelled + " " + ShownValue(value) + " is not a whole number from 1 to " +
               std::to_string(kMaximumJobs);
      }
      break;
    case OptionId::kLink: options.link = true; break;
    case OptionId::kShape: options.shape = true; break;
    case OptionId::kOutput: {
      if (value.empty()) return spelled + " needs a folder";
      if (value == kStandardInput) {
        return spelled + " -: the stems are files in a folder, not a stream; give a folder "
               "(e.g. -o .)";
      }
      struct stat status {};
      // A folder that exists is taken even if it is called "takes.aif"; the extension speaks
      // against a name only where no such folder is found.
      const bool is_folder = stat(value.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
      if (!is_folder && NamesAnAudioFile(value)) {
        return spelled + " " + ShownValue(value) + ": " + spelled +
               " names the folder the stems go into (each named after its input), not a file; "
               "give a folder";
      }
      options.output_folder = value;
      break;
    }
    case OptionId::kName:
      // The name becomes part of file names, so a slash would point into another folder, and "."
      // and ".." are folders themselves.
      if (value.empty() || value.find('/') != std::string::npos || value == "." || value == "..") {
        return "--name needs a file name without a folder, e.g. --name kick";
      }
      options.stdin_name = value;
      // Records that the option was given, whatever its value, for the later check that one of the
      // inputs is "-".
      options.stdin_named = true;
      break;
    case OptionId::kPlot:
      if (value.empty()) return "--plot needs a file name, e.g. --plot split.svg";
      // Case is ignored, so "split.SVG" passes.
      if (!EndsWith(value, ".svg")) {
        return "--plot " + ShownValue(value) + ": the plot is an SVG picture; give a name ending in .svg";
      }
      options.plot_file = value;
      break;
    case OptionId::kBlock:
      if (!ParseBlockFrames(value, &options.block_frames)) {
        return "--block " + ShownValue(value) + " is not a whole number from 1 to " +
               std::to_string(kMaximumBlockFrames);
      }
      break;
    case OptionId::kPreset: given.presets.push_back(value); break;
    case OptionId::kFormat:
      // Leaving this loop means that no name matched; a match has already returned.
      for (const SampleFormatChoice& choice : SampleFormatChoices()) {
        if (strcasecmp(choice.name.c_str(), value.c_str()) == 0) {
          options.stem_format.subtype = choice.subtype;
          return "";
        }
      }
      return "unknown --format " + QuotedValue(value) + "; formats: " + JoinNames(SampleFormatNames());
    case OptionId::kType:
      for (const FileTypeChoice& choice : FileTypeChoices()) {
        if (strcasecmp(choice.name.c_str(), value.c_str()) == 0) {
          options.stem_format.type = choice;
          return "";
        }
      }
      return "unknown --type " + QuotedValue(value) + "; types: " + JoinNames(FileTypeNames());
    case OptionId::kParameter: {
      const ParameterInfo* found = nullptr;
      for (const OfferedParameter& offered : parameters) {
        if (offered.info.id == option.parameter) found = &offered.info;
      }
      if (found == nullptr) return spelled + ": no such parameter";
      const ParameterInfo& info = *found;
      if (info.IsChoice()) {
        // A choice goes by its text alone: a number is accepted only if it is itself one of the
        // texts.
        const std::optional<double> choice = ChoiceValue(info, value);
        if (!choice) {
          return spelled + " " + ShownValue(value) + " is not a choice of " + info.name + ": " +
                 DescribeRange(info);
        }
        given.settings.push_back({spelled, info.id, *choice});
        break;
      }
      double plain = 0.0;
      if (!ParseDecimal(value, &plain)) {
        return spelled + " " + ShownValue(value) + " is not a number; " + info.name + " takes " +
               DescribeRange(info);
      }
      // Both ends of the range are allowed. A NaN would pass these two comparisons, but
      // ParseDecimal has refused it already.
      if (plain < info.minimum || plain > info.maximum) {
        return spelled + " " + ShownValue(value) + " is outside the range of " + info.name + ": " +
               DescribeRange(info);
      }
      given.settings.push_back({spelled, info.id, plain});
      break;
    }
  }
  return "";
}

// The first role that keeps the options given and whose plug-in `has` what is
// asked for, or none.
template <typename Has>
std::optional<EffectRole> GrownRole(const SplitOptions& options, Has has) {
  // Where several roles fit, the order of kEffectRoles decides. With --link given, the roles that
  // are not linked are passed over, and likewise for --shape.
  for (EffectRole role : kEffectRoles) {
    // --link and --shape are never taken away, only added.
    if ((options.shape && !Shapes(role)) || (options.link && !Links(role))) continue;
    if (has(role)) return role;
  }
  return std::nullopt;
}

// Settings and the preset against the plug-in of the role the options pick.
std::string Resolve(const GivenOptions& given, const EffectCatalogue& catalogue,
                    SplitOptions& options) {
  // Called once all arguments are read, so a --link after a setting counts as much as one before
  // it.
  const EffectRole role = options.Role();
  const PluginCatalogue& plugin = catalogue.For(role);
  // An empty name marks a role for which the catalogue holds no plug-in.
  if (plugin.name.empty()) {
    return RoleOptions(role) + ": this build has no plug-in for that; see brindle-split --help";
  }
  for (const GivenSetting& setting : given.settings) {
    const ParameterInfo* info = plugin.FindParameter(setting.id);
    if (info != nullptr) {
      // From here on the setting goes by its index in this plug-in. Settings keep the order they
      // were typed in, and one given twice is entered twice.
      options.settings.push_back({info->index, setting.value});
      continue;
    }
    // The setting is unknown to this plug-in. A role reached by adding options may know it, and
    // then the message can say which to add.
    const std::optional<EffectRole> grown = GrownRole(options, [&](EffectRole other) {
      return catalogue.For(other).FindParameter(setting.id) != nullptr;
    });
    if (!grown) return setting.spelled + " does not go with " + RoleOptions(role);
    // Names what is still to be added: with --shape given and a linked shaper needed, this asks
    // RoleFor(false, true), which leaves the link part.
    const std::string missing =
        RoleOptions(RoleFor(Shapes(*grown) && !options.shape, Links(*grown) && !options.link));
    return setting.spelled + " is a setting of " + catalogue.For(*grown).name + ": it needs " +
           missing;
  }
  for (const std::string& name : given.presets) {
    options.preset = FindPreset(plugin, name);
    if (!options.preset) {
      std::string message = "unknown preset \"" + name + "\"";
      if (role != EffectRole::kSplitter) message += " for " + RoleOptions(role);
      message += "; presets: " + ListPresetNames(plugin);
      // Reached when the name is unknown here. The first other role that has such a preset is
      // enough for the hint.
      for (EffectRole other : kEffectRoles) {
        if (other != role && FindPreset(catalogue.For(other), name)) {
          // "alone" is added for a role with just one of the two options, because giving both
          // would pick another plug-in.
          const std::string picked_by = RoleOptions(other);
          message += " (\"" + name + "\" is a preset of " + catalogue.For(other).name + ", " +
                     (picked_by.empty() ? "without --link and --shape"
                                        : "for " + picked_by + (Shapes(other) && Links(other) ? "" : " alone")) +
                     ")";
          break;
        }
      }
      return message;
    }
  }
  return "";
}

// What to say when an option's value is missing.
std::string MissingValue(const OptionSpec& option, const std::string& spelled,
                         const EffectCatalogue& catalogue) {
  switch (option.id) {
    case OptionId::kOutput: return spelled + " needs a folder";
    case OptionId::kPlot: return "--plot needs a file name, e.g. --plot split.svg";
    case OptionId::kBlock: return "--block needs a number of frames";
    case OptionId::kJobs: return spelled + " needs a number of threads";
    // The role is not settled while arguments are still being read, so the presets are listed for
    // all roles.
    case OptionId::kPreset: return "--preset needs a name; presets: " + DescribePresets(catalogue);
    case OptionId::kParameter:
      // An id that is not among the offered parameters ends in the general message below.
      for (const OfferedParameter& offered : catalogue.AllParameters()) {
        if (offered.info.id == option.parameter) {
          return spelled + (offered.info.IsChoice() ? " needs one of " : " needs a value in ") +
                 DescribeRange(offered.info);
        }
      }
      break;
    default: break;
  }
  return spelled + " needs a value (" + option.value_name + ")";
}

}  // namespace

// Escapes quotes and backslashes, so that the end of the value stays plain to see: a"b is shown as
// "a\"b".
std::string QuotedValue(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Quotes a value only where it would be unclear without; an empty one shows as "" and does not
// vanish from the message.
std::string ShownValue(const std::string& value) {
  const bool plain = !value.empty() && value.find_first_of(" \t\n\"'\\") == std::string::npos;
  return plain ? value : QuotedValue(value);
}

bool ParseDecimal(const std::string& text, double* value) {
  if (!LooksDecimal(text)) return false;
  // from_chars takes no leading plus, so it is stepped over. Reading text[0] is allowed because
  // LooksDecimal has refused an empty text.
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  double parsed = 0.0;
  // from_chars reads a point as the decimal sign in every locale. A number too large for a double,
  // such as "1e999", comes back with an error and is refused, and *value is then left as it was.
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) {
    return false;
  }
  *value = parsed;
  return true;
}

std::optional<int> FindPreset(const PluginCatalogue& plugin, const std::string& name) {
  // An exact match comes first, so that presets differing only in case can still be told apart.
  for (size_t i = 0; i < plugin.presets.size(); ++i) {
    if (plugin.presets[i] == name) return static_cast<int>(i);
  }
  std::optional<int> match;
  for (size_t i = 0; i < plugin.presets.size(); ++i) {
    if (strcasecmp(plugin.presets[i].c_str(), name.c_str()) == 0) {
      // Two matches that differ only in case are ambiguous: with "Punch" and "PUNCH" in the list,
      // "punch" finds nothing, while "Punch" has been found above.
      if (match) return std::nullopt;
      match = static_cast<int>(i);
    }
  }
  return match;
}

std::string ListPresetNames(const PluginCatalogue& plugin) {
  std::string list;
  for (const std::string& name : plugin.presets) {
    if (!list.empty()) list += ", ";
    list += "\"" + name + "\"";
  }
  return list;
}

std::string DescribePresets(const EffectCatalogue& catalogue) {
  std::string text;
  // Marks the roles whose presets are already in the text, so that a list shared by several roles
  // appears once.
  bool listed[kEffectRoleCount] = {};
  for (EffectRole role : kEffectRoles) {
    const std::vector<std::string>& presets = catalogue.For(role).presets;
    if (listed[static_cast<int>(role)] || presets.empty()) continue;
    // The roles with the same list, named by the options they all share.
    bool all_shape = true, all_link = true;
    for (EffectRole other : kEffectRoles) {
      // The loop comes past `role` itself as well, which marks it and includes it in the shared
      // options.
      if (listed[static_cast<int>(other)] || catalogue.For(other).presets != presets) continue;
      listed[static_cast<int>(other)] = true;
      // An option stays only if the whole group has it: a linked and an unlinked shaper with equal
      // lists leave all_shape true and all_link false, so the heading names the shape option
      // alone.
      all_shape = all_shape && Shapes(other);
      all_link = all_link && Links(other);
    }
    const std::string options = RoleOptions(RoleFor(all_shape, all_link));
    if (!text.empty()) text += "; ";
    if (!options.empty()) text += "with " + options + ": ";
    text += ListPresetNames(catalogue.For(role));
  }
  return text;
}

std::vector<std::string> AllPresetNames(const EffectCatalogue& catalogue) {
  std::vector<std::string> names;
  for (EffectRole role : kEffectRoles) {
    for (const std::string& name : catalogue.For(role).presets) {
      // Keeps the first of equal names and the order of the roles. The comparison is exact, so
      // names differing in case both stay.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

ParseResult ParseSplitOptions(const std::vector<std::string>& args,
                              const EffectCatalogue& catalogue) {
  // The general options stand first and the lookups below take the first match, so a general
  // option wins over a parameter's option of the same name.
  std::vector<OptionSpec> table = GeneralOptions(catalogue);
  for (OptionSpec& option : ParameterOptions(catalogue)) table.push_back(std::move(option));
  const std::vector<OfferedParameter> parameters = catalogue.AllParameters();
  GivenOptions given;
  const auto find_long = [&](const std::string& name) -> const OptionSpec* {
    for (const OptionSpec& option : table) {
      if (option.long_name == name) return &option;
    }
    return nullptr;
  };
  const auto find_short = [&](char name) -> const OptionSpec* {
    for (const OptionSpec& option : table) {
      if (option.short_name == name) return &option;
    }
    return nullptr;
  };

  SplitOptions options;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters and so counts as an input, standard input. After
    // "--" everything is an input, a second "--" or a file called "-x" included.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.rfind("--", 0) == 0) {
      const size_t equals = arg.find('=');
      // Without an equals sign, npos makes this the whole argument. The first one splits, so
      // "--name=a=b" gives the value "a=b".
      const std::string name = arg.substr(0, equals);
      const OptionSpec* option = find_long(name.substr(2));
      if (option == nullptr) return Fail("unknown option " + name + " (see brindle-split --help)");
      std::string value;
      if (option->value_name.empty()) {
        if (equals != std::string::npos) return Fail(name + " takes no value");
      } else if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // Taken whatever it begins with, so that a negative number can follow its option.
        // Advancing i keeps the loop from reading the value again as an argument.
        value = args[++i];
      } else {
        return Fail(MissingValue(*option, name, catalogue));
      }
      const std::string error = Apply(*option, name, value, parameters, options, given);
      if (!error.empty()) return Fail(error);
      continue;
    }
    // One or more short options; the first that takes a value takes the rest
    // of the argument, or the next one.
    for (size_t at = 1; at < arg.size(); ++at) {
      const std::string name = std::string("-") + arg[at];
      const OptionSpec* option = find_short(arg[at]);
      if (option == nullptr) return Fail("unknown option " + name + " (see brindle-split --help)");
      std::string value;
      if (!option->value_name.empty()) {
        if (at + 1 < arg.size()) {
          value = arg.substr(at + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return Fail(MissingValue(*option, name, catalogue));
        }
        // Ends the inner loop, since the rest of the argument was the value or was empty.
        at = arg.size();
      }
      const std::string error = Apply(*option, name, value, parameters, options, given);
      if (!error.empty()) return Fail(error);
    }
  }

  // Help is shown even where settings do not fit the role, though an error from Apply has already
  // ended the parse. --version and --list-params still pass through Resolve.
  if (!options.show_help) {
    const std::string error = Resolve(given, catalogue, options);
    if (!error.empty()) return Fail(error);
  }
  ParseResult result;
  // Those three print something and split nothing, so they need no input and skip the checks
  // across options.
  if (!options.show_help && !options.list_params && !options.show_version) {
    if (options.inputs.empty()) return Fail("no input file given (see brindle-split --help)");
    int from_stdin = 0;
    for (const std::string& input : options.inputs) from_stdin += input == kStandardInput;
    if (from_stdin > 1) return Fail("standard input (-) can be read only once");
    if (options.stdin_named && from_stdin == 0) {
      return Fail("--name names the stems of standard input, but no input is - (the stems of a "
                  "file are named after it)");
    }
    if (options.no_clobber && options.skip_existing) {
      return Fail("-n and --skip-existing: give one (-n stops before any work if a file exists, "
                  "--skip-existing leaves out the inputs whose files exist)");
    }
    // A folder searched recursively can yield several inputs, so a single argument does not settle
    // that there is one picture to draw.
    if (!options.plot_file.empty() && (options.inputs.size() > 1 || options.recursive)) {
      return Fail("--plot draws one input; give one input file (or plot each on its own)");
    }
  }
  // Reached only when every check above has passed; each failure has returned through Fail.
  result.ok = true;
  result.options = std::move(options);
  return result;
}

}  // namespace split
