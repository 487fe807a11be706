// Renders a plug-in's editor offscreen into a PNG, at the default parameter
// values or at the ones given.
//
//   brindle-editor-snapshot [--plugin NAME] OUTPUT.png [PARAMETER=VALUE ...]
//
// NAME is one of the module's plug-ins ("Brindle Shaper", case ignored; the
// first, "Brindle", by default). PARAMETER is a parameter index or its name
// ("Attack Ratio", case ignored); VALUE a plain value in the parameter's unit,
// clamped into its range, or a choice's text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PngCodec.h"
#include "framework/plug/ModuleContents.h"
#include "host/headless/HeadlessHost.h"

namespace {

int FindParameter(plug::IPlugBase& plug, const std::string& key) {
  char* end = nullptr;
  const long index = std::strtol(key.c_str(), &end, 10);
  if (!key.empty() && end != nullptr && *end == '\0')
    return index >= 0 && index < plug.ParameterCount() ? static_cast<int>(index) : -1;
  for (int i = 0; i < plug.ParameterCount(); ++i)
    if (strcasecmp(plug.ParameterAt(i)->Name().c_str(), key.c_str()) == 0) return i;
  return -1;
}

const plug::PluginDescription* FindPlugin(const char* name) {
  for (const plug::PluginDescription* plugin : plug::ModulePlugins())
    if (strcasecmp(plugin->effect_name, name) == 0) return plugin;
  return nullptr;
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--plugin NAME] OUTPUT.png [PARAMETER=VALUE ...]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const plug::PluginDescription* plugin = plug::ModulePlugins()[0];
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--plugin") == 0) {
    if (next + 1 >= argc) return Usage(argv[0]);
    plugin = FindPlugin(argv[next + 1]);
    if (plugin == nullptr) {
      std::fprintf(stderr, "no plug-in named %s; the module has:", argv[next + 1]);
      for (const plug::PluginDescription* known : plug::ModulePlugins())
        std::fprintf(stderr, " \"%s\"", known->effect_name);
      std::fprintf(stderr, "\n");
      return 2;
    }
    next += 2;
  }
  if (next >= argc || argv[next][0] == '-') return Usage(argv[0]);
  const char* output = argv[next++];

  plug::HeadlessHost host(plug::CreatePlug(*plugin));
  plug::IPlugBase& plug = host.Plug();
  auto* graphics = dynamic_cast<plug::IGraphics*>(plug.Editor());
  if (graphics == nullptr) {
    std::fprintf(stderr, "%s has no editor\n", plugin->effect_name);
    return 1;
  }
  for (; next < argc; ++next) {
    const std::string argument = argv[next];
    const size_t equals = argument.find('=');
    const int index = equals == std::string::npos ? -1 : FindParameter(plug, argument.substr(0, equals));
    if (index < 0) {
      std::fprintf(stderr, "not a parameter setting: %s\n", argv[next]);
      return 2;
    }
    if (!plug.SetParameterFromText(index, argument.c_str() + equals + 1)) {
      std::fprintf(stderr, "not a value: %s\n", argv[next]);
      return 2;
    }
  }
  if (!plug::WritePngFile(graphics->RenderAll(), output)) {
    std::fprintf(stderr, "cannot write %s\n", output);
    return 1;
  }
  return 0;
}
