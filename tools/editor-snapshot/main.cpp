// Renders the effect's editor offscreen into a PNG, at the default parameter values
// or at the ones given.
//
//   brindle-editor-snapshot OUTPUT.png [PARAMETER=VALUE ...]
//
// PARAMETER is a parameter index (0 to 7) or its name ("Attack Ratio", case ignored);
// VALUE a plain value in the parameter's unit, clamped into its range.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PngCodec.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s OUTPUT.png [PARAMETER=VALUE ...]\n", argv[0]);
    return 2;
  }
  plug::HeadlessHost host(plug::CreatePlug());
  plug::IPlugBase& plug = host.Plug();
  auto* graphics = dynamic_cast<plug::IGraphics*>(plug.Editor());
  if (graphics == nullptr) {
    std::fprintf(stderr, "the effect has no editor\n");
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const size_t equals = argument.find('=');
    const int index = equals == std::string::npos ? -1 : FindParameter(plug, argument.substr(0, equals));
    if (index < 0) {
      std::fprintf(stderr, "not a parameter setting: %s\n", argv[i]);
      return 2;
    }
    if (!plug.SetParameterFromText(index, argument.c_str() + equals + 1)) {
      std::fprintf(stderr, "not a value: %s\n", argv[i]);
      return 2;
    }
  }
  if (!plug::WritePngFile(graphics->RenderAll(), argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
