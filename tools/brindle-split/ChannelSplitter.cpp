/*
 * Sets up one effect instance and runs a channel through it block by block. The constructor fixes
 * rate and block size, selects the preset, lays the single settings over it and then waits for
 * background work, so Split can be called straight away.
 */
#include "tools/brindle-split/ChannelSplitter.h"

#include <algorithm>
#include <cstdio>

#include "effect/Brindle.h"

namespace split {

void ApplyPlainValue(plug::IPlugBase& plug, int index, double value) {
  // Seventeen significant digits give back exactly the same double.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  plug.SetParameterFromText(index, text);
  plug::PlugParameter* parameter = plug.ParameterAt(index);
  // The text route may leave a value other than the one asked for; it is then set directly under
  // the plug-in's lock, and the effect is told.
  if (parameter != nullptr && parameter->CurrentValue() != value) {
    plug::PluginLockGuard guard(plug.Lock());
    parameter->Set(value);
    plug.OnParameterChanged(index);
  }
}

ChannelSplitter::ChannelSplitter(const EffectSettings& settings, double sample_rate,
                                 int block_frames)
    : host_(std::make_unique<Brindle>()), block_frames_(std::max(1, block_frames)) {
  host_.SetSampleRate(sample_rate);
  host_.SetBlockSize(block_frames_);
  if (settings.preset) host_.Plug().SelectPreset(*settings.preset);
  for (const ParameterSetting& setting : settings.settings) {
    ApplyPlainValue(host_.Plug(), setting.index, setting.value);
  }
  host_.Plug().WaitForBackgroundWork();
}

void ChannelSplitter::Split(const double* input, double* transient, double* sustain,
                            int64_t frames) {
  // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488. The constructor
  // keeps the block size at 1 or more, so the loop advances.
  for (int64_t start = 0; start < frames; start += block_frames_) {
    const int count = static_cast<int>(std::min<int64_t>(block_frames_, frames - start));
    host_.Process(input + start, transient + start, sustain + start, count);
  }
}

}  // namespace split
