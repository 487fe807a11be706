// Renders a plug-in's editor offscreen into a PNG, at the default parameter
// values or at the ones given, its live display empty or showing an audio file.
//
//   brindle-editor-snapshot [--plugin NAME] [--feed AUDIO] OUTPUT.png [PARAMETER=VALUE ...]
//
// NAME is one of the module's plug-ins ("Brindle Shaper", case ignored; the
// first, "Brindle", by default). AUDIO is a sound file the plug-in processes
// first, in blocks of 512 frames with the editor drawn at its frame rate as if
// the file played in real time (a mono plug-in gets the channels' mean); the
// picture is the editor at the file's end. PARAMETER is a parameter index or its
// name ("Attack Ratio", case ignored); VALUE a plain value in the parameter's
// unit, clamped into its range, or a choice's text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PngCodec.h"
#include "framework/plug/ModuleContents.h"
#include "host/headless/HeadlessHost.h"
#if BRINDLE_SNAPSHOT_FEEDS_AUDIO
#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/SplitError.h"
#endif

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
  std::fprintf(stderr, "usage: %s [--plugin NAME] [--feed AUDIO] OUTPUT.png [PARAMETER=VALUE ...]\n", program);
  return 2;
}

// Plays `path` through the plug-in with the editor shown and its frames drawn on a
// clock of the file's own time. False, saying why, when the file cannot be read.
bool Feed(plug::HeadlessHost& host, plug::IGraphics& graphics, const char* path) {
#if BRINDLE_SNAPSHOT_FEEDS_AUDIO
  try {
    split::AudioReader reader(path);
    constexpr int kBlock = 512;
    plug::IPlugBase& plug = host.Plug();
    host.SetSampleRate(reader.SampleRate());
    host.SetBlockSize(kBlock);
    plug.WaitForBackgroundWork();
    graphics.SetShown(true);
    const int file_channels = reader.Channels();
    const int inputs = plug.InputChannelCount();
    std::vector<double> interleaved(static_cast<size_t>(kBlock * file_channels));
    std::vector<std::vector<double>> in(static_cast<size_t>(inputs), std::vector<double>(kBlock));
    std::vector<std::vector<double>> out(static_cast<size_t>(plug.OutputChannelCount()), std::vector<double>(kBlock));
    std::vector<double*> ins, outs;
    for (auto& c : in) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
    const auto frame = std::chrono::microseconds(1000000 / graphics.FramesPerSecond());
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    auto next_frame = now;
    std::int64_t played = 0;
    for (;;) {
      const int frames = static_cast<int>(reader.Read(interleaved.data(), kBlock));
      if (frames <= 0) break;
      for (int k = 0; k < frames; ++k) {
        const double* x = &interleaved[static_cast<size_t>(k * file_channels)];
        if (inputs == 1) {
          double sum = 0.0;
          for (int c = 0; c < file_channels; ++c) sum += x[c];
          in[0][static_cast<size_t>(k)] = sum / file_channels;
        } else {
          for (int c = 0; c < inputs; ++c) in[static_cast<size_t>(c)][static_cast<size_t>(k)] = x[std::min(c, file_channels - 1)];
        }
      }
      host.Process(ins.data(), outs.data(), frames);
      played += frames;
      now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1) +
            std::chrono::microseconds(played * 1000000 / reader.SampleRate());
      if (now >= next_frame) {
        graphics.RenderFrame(now);
        next_frame += frame;
      }
    }
    graphics.RenderFrame(now + std::chrono::microseconds(1));
    return true;
  } catch (const split::SplitError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return false;
  }
#else
  (void)host;
  (void)graphics;
  std::fprintf(stderr, "this build cannot read %s: it plays no audio files\n", path);
  return false;
#endif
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
  const char* feed = nullptr;
  if (next < argc && std::strcmp(argv[next], "--feed") == 0) {
    if (next + 1 >= argc) return Usage(argv[0]);
    feed = argv[next + 1];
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
  if (feed != nullptr && !Feed(host, *graphics, feed)) return 1;
  if (!plug::WritePngFile(graphics->RenderAll(), output)) {
    std::fprintf(stderr, "cannot write %s\n", output);
    return 1;
  }
  return 0;
}
