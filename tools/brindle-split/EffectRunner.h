#pragma once

#include <cstdint>
#include <vector>

#include "framework/plug/PluginDescription.h"
#include "host/headless/HeadlessHost.h"
#include "tools/brindle-split/EffectSettings.h"

namespace split {

// One effect instance for a group of a file's channels (as many as the plug-in
// takes), opened as a host would, set up, and with its tables complete before
// the first sample so that a render depends on nothing but the input and the
// settings. One thread at a time.
class EffectRunner {
 public:
  EffectRunner(const plug::PluginDescription& plugin, const EffectSettings& settings,
               double sample_rate, int block_frames);

  int Inputs() const { return inputs_; }
  int Outputs() const { return outputs_; }

  // Runs `frames` samples through the effect in blocks of the configured size:
  // Inputs() arrays in, Outputs() arrays out, in the plug-in's channel order.
  void Process(double* const* inputs, double* const* outputs, int64_t frames);

  plug::IPlugBase& Plug() { return host_.Plug(); }

 private:
  plug::HeadlessHost host_;
  int block_frames_;
  int inputs_;
  int outputs_;
  // The arrays of the block in hand.
  std::vector<double*> block_inputs_;
  std::vector<double*> block_outputs_;
};

// Sets one parameter to a plain value through the framework, as a typed-in
// value would be, so that the effect hears of it the usual way.
void ApplyPlainValue(plug::IPlugBase& plug, int index, double value);

// The settings that give `plugin` the values `configured` holds for the
// parameters both have (by ID): how a channel that runs alone gets the
// settings of its linked neighbours.
EffectSettings SettingsLike(const plug::IPlugBase& configured, const plug::PluginDescription& plugin);

}  // namespace split
