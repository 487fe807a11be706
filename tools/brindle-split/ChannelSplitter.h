#pragma once

#include <cstdint>

#include "host/headless/HeadlessHost.h"
#include "tools/brindle-split/EffectSettings.h"

namespace split {

// One channel's own effect instance, opened as a host would, set up, and with
// its gain table complete before the first sample so that a render depends on
// nothing but the input and the settings.
class ChannelSplitter {
 public:
  ChannelSplitter(const EffectSettings& settings, double sample_rate, int block_frames);

  // Splits `frames` samples in blocks of the configured size: effect output 0
  // into `transient`, output 1 into `sustain`.
  void Split(const double* input, double* transient, double* sustain, int64_t frames);

  plug::IPlugBase& Plug() { return host_.Plug(); }

 private:
  plug::HeadlessHost host_;
  int block_frames_;
};

// Sets one parameter to a plain value through the framework, as a typed-in
// value would be, so that the effect hears of it the usual way.
void ApplyPlainValue(plug::IPlugBase& plug, int index, double value);

}  // namespace split
