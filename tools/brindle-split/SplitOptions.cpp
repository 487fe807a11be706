#include "tools/brindle-split/SplitOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace split {
namespace {

bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool ParseBlockFrames(const std::string& text, int* frames) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  if (text.size() > 8) return false;
  const long parsed = std::strtol(text.c_str(), nullptr, 10);
  if (parsed < 1 || parsed > kMaximumBlockFrames) return false;
  *frames = static_cast<int>(parsed);
  return true;
}

const ParameterInfo* FindParameter(const EffectCatalogue& catalogue, const std::string& option) {
  for (const ParameterInfo& info : catalogue.parameters) {
    if (info.option == option) return &info;
  }
  return nullptr;
}

ParseResult Fail(std::string message) {
  ParseResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

std::optional<int> FindPreset(const EffectCatalogue& catalogue, const std::string& name) {
  for (size_t i = 0; i < catalogue.presets.size(); ++i) {
    if (catalogue.presets[i] == name) return static_cast<int>(i);
  }
  std::optional<int> match;
  for (size_t i = 0; i < catalogue.presets.size(); ++i) {
    if (strcasecmp(catalogue.presets[i].c_str(), name.c_str()) == 0) {
      if (match) return std::nullopt;
      match = static_cast<int>(i);
    }
  }
  return match;
}

std::string ListPresetNames(const EffectCatalogue& catalogue) {
  std::string list;
  for (const std::string& name : catalogue.presets) {
    if (!list.empty()) list += ", ";
    list += "\"" + name + "\"";
  }
  return list;
}

ParseResult ParseSplitOptions(const std::vector<std::string>& args,
                              const EffectCatalogue& catalogue) {
  SplitOptions options;
  std::vector<std::string> inputs;
  bool options_ended = false;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }

    // Split "--name=value"; otherwise the value, when one is needed, is the next argument.
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (arg.rfind("--", 0) == 0) {
      const size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        inline_value = arg.substr(equals + 1);
      }
    }
    std::string value;
    auto take_value = [&]() -> bool {
      if (inline_value) {
        value = *inline_value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    auto refuse_inline_value = [&]() { return inline_value.has_value(); };

    if (name == "-h" || name == "--help") {
      if (refuse_inline_value()) return Fail(name + " takes no value");
      options.show_help = true;
    } else if (name == "--list-params") {
      if (refuse_inline_value()) return Fail(name + " takes no value");
      options.list_params = true;
    } else if (name == "-q" || name == "--quiet") {
      if (refuse_inline_value()) return Fail(name + " takes no value");
      options.quiet = true;
    } else if (name == "-o" || name == "--output") {
      if (!take_value() || value.empty()) return Fail(name + " needs a folder");
      options.output_folder = value;
    } else if (name == "--plot") {
      if (!take_value() || value.empty()) return Fail("--plot needs a file name, e.g. --plot split.svg");
      options.plot_file = value;
    } else if (name == "--block") {
      if (!take_value()) return Fail("--block needs a number of frames");
      if (!ParseBlockFrames(value, &options.block_frames)) {
        return Fail("--block " + value + " is not a whole number from 1 to " +
                    std::to_string(kMaximumBlockFrames));
      }
    } else if (name == "--preset") {
      if (!take_value()) return Fail("--preset needs a name; presets: " + ListPresetNames(catalogue));
      const std::optional<int> preset = FindPreset(catalogue, value);
      if (!preset) {
        return Fail("unknown preset \"" + value + "\"; presets: " + ListPresetNames(catalogue));
      }
      options.preset = preset;
    } else if (const ParameterInfo* info =
                   name.rfind("--", 0) == 0 ? FindParameter(catalogue, name.substr(2)) : nullptr) {
      if (!take_value()) {
        return Fail(name + " needs a value in " + DescribeRange(*info));
      }
      double plain = 0.0;
      if (!ParseNumber(value, &plain)) {
        return Fail(name + " " + value + " is not a number; " + info->name + " takes " +
                    DescribeRange(*info));
      }
      if (plain < info->minimum || plain > info->maximum) {
        return Fail(name + " " + value + " is outside the range of " + info->name + ": " +
                    DescribeRange(*info));
      }
      options.settings.push_back({info->index, plain});
    } else {
      return Fail("unknown option " + name + " (see brindle-split --help)");
    }
  }

  if (options.show_help || options.list_params) {
    ParseResult result;
    result.ok = true;
    result.options = std::move(options);
    return result;
  }
  if (inputs.empty()) return Fail("no input file given (see brindle-split --help)");
  if (inputs.size() > 1) {
    return Fail("one input file at a time; got \"" + inputs[0] + "\" and \"" + inputs[1] + "\"");
  }
  options.input = inputs[0];

  ParseResult result;
  result.ok = true;
  result.options = std::move(options);
  return result;
}

}  // namespace split
