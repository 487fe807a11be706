#include "tools/brindle-split/EffectRunner.h"

#include <algorithm>
#include <cstdio>

#include "tools/brindle-split/SplitError.h"

namespace split {

void ApplyPlainValue(plug::IPlugBase& plug, int index, double value) {
  // Seventeen significant digits give back exactly the same double.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  plug.SetParameterFromText(index, text);
  plug::PlugParameter* parameter = plug.ParameterAt(index);
  if (parameter != nullptr && parameter->CurrentValue() != value) {
    plug::PluginLockGuard guard(plug.Lock());
    parameter->Set(value);
    plug.OnParameterChanged(index);
  }
}

EffectSettings SettingsLike(const plug::IPlugBase& configured, const plug::PluginDescription& plugin) {
  EffectSettings settings;
  for (int i = 0; i < plugin.parameters.size(); ++i) {
    const int source = plug::ParameterIndexOfId(configured.Description(), plugin.parameters[i].id);
    const plug::PlugParameter* parameter = configured.ParameterAt(source);
    if (parameter != nullptr) settings.settings.push_back({i, parameter->CurrentValue()});
  }
  return settings;
}

namespace {

std::unique_ptr<plug::IPlugBase> Create(const plug::PluginDescription& plugin) {
  std::unique_ptr<plug::IPlugBase> instance = plug::CreateEffect(plugin);
  if (!instance) throw SplitError(std::string("cannot make an instance of ") + plugin.effect_name);
  return instance;
}

}  // namespace

EffectRunner::EffectRunner(const plug::PluginDescription& plugin, const EffectSettings& settings,
                           double sample_rate, int block_frames)
    : host_(Create(plugin)),
      block_frames_(std::max(1, block_frames)),
      inputs_(plug::ChannelCount(plugin.inputs)),
      outputs_(plug::ChannelCount(plugin.outputs)),
      block_inputs_(static_cast<size_t>(inputs_)),
      block_outputs_(static_cast<size_t>(outputs_)) {
  host_.SetSampleRate(sample_rate);
  host_.SetBlockSize(block_frames_);
  if (settings.preset) host_.Plug().SelectPreset(*settings.preset);
  for (const ParameterSetting& setting : settings.settings) {
    ApplyPlainValue(host_.Plug(), setting.index, setting.value);
  }
  // As a host activates the effect after setting it up: the file starts at the
  // settings, not on a ramp to them from the defaults.
  host_.Plug().ResetFromHost();
  host_.Plug().WaitForBackgroundWork();
  // The table of the settings is now in place from the first block, as in every
  // module's offline render. No setting changes while a file renders, so the tool
  // does not switch the effect to offline processing: that would only reserve each
  // channel a table's storage (2 MiB) that no change ever fills.
}

void EffectRunner::Process(double* const* inputs, double* const* outputs, int64_t frames) {
  for (int64_t start = 0; start < frames; start += block_frames_) {
    const int count = static_cast<int>(std::min<int64_t>(block_frames_, frames - start));
    for (int c = 0; c < inputs_; ++c) block_inputs_[static_cast<size_t>(c)] = inputs[c] + start;
    for (int c = 0; c < outputs_; ++c) block_outputs_[static_cast<size_t>(c)] = outputs[c] + start;
    host_.Process(block_inputs_.data(), block_outputs_.data(), count);
  }
}

}  // namespace split
