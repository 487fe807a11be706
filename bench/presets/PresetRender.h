#pragma once

#include <algorithm>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "framework/plug/PluginDescription.h"
#include "host/headless/HeadlessHost.h"

// A recording through one plug-in of the family at one of its factory presets, as a
// host plays it: a fresh instance, the preset selected, then the rate set (which
// settles every gain ramp, so the whole recording is at the preset), blocks of 512.
// `overrides` change parameters after the preset (by stable ID). Header-only: the
// preset measurement program and the suite's preset checks render alike.
namespace preset_render {

using Channels = std::vector<std::vector<double>>;

inline Channels Render(const plug::PluginDescription& plugin, const Channels& input, double rate, int preset,
                       const std::vector<plug::PresetValue>& overrides = {}) {
  constexpr int kBlock = 512;
  plug::HeadlessHost host(plug::CreateEffect(plugin));
  plug::IPlugBase& plug = host.Plug();
  plug.SelectPreset(preset);
  for (const plug::PresetValue& value : overrides) {
    plug.SetParameterPlain(plug::ParameterIndexOfId(plugin, value.id), value.value);
  }
  host.SetSampleRate(rate);
  host.SetBlockSize(kBlock);
  plug.WaitForBackgroundWork();
  const size_t frames = input.empty() ? 0 : input[0].size();
  Channels output(static_cast<size_t>(plug.OutputChannelCount()), std::vector<double>(frames));
  std::vector<double*> ins(input.size()), outs(output.size());
  for (size_t start = 0; start < frames; start += kBlock) {
    const int n = static_cast<int>(std::min<size_t>(kBlock, frames - start));
    for (size_t c = 0; c < input.size(); ++c) ins[c] = const_cast<double*>(input[c].data()) + start;
    for (size_t c = 0; c < output.size(); ++c) outs[c] = output[c].data() + start;
    host.Process(ins.data(), outs.data(), n);
  }
  return output;
}

}  // namespace preset_render
