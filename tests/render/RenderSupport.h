#pragma once

// What the render tests share: a plug-in's inputs from one signal, settings by
// parameter ID, the block loop over channel arrays and the wait for a module's
// background work.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "framework/plug/PluginDescription.h"

namespace render {

using Channels = std::vector<std::vector<double>>;

// The module's plug-ins, in order: what every render runs over.
inline std::vector<const plug::PluginDescription*> Plugins() {
  return {plug::ModulePlugins().begin(), plug::ModulePlugins().end()};
}

// "BrindleShaperStereo": the plug-in's name in case and file names.
inline std::string PluginName(const plug::PluginDescription& plugin) {
  std::string name;
  for (const char* c = plugin.effect_name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

// The plug-in's input channels: the signal on the first; on a second (the stereo
// plug-ins), the same signal 113 frames later at 0.7 of its level, so that the
// channels differ, a swap shows and linking matters.
inline Channels InputsFor(const plug::PluginDescription& plugin, const std::vector<double>& signal) {
  constexpr std::size_t kDelay = 113;
  Channels inputs(static_cast<std::size_t>(plug::ChannelCount(plugin.inputs)), signal);
  for (std::size_t c = 1; c < inputs.size(); ++c) {
    for (std::size_t k = 0; k < signal.size(); ++k) inputs[c][k] = k < kDelay ? 0.0 : 0.7 * signal[k - kDelay];
  }
  return inputs;
}

// One parameter's normalised value; a setting is a list of them. Values exact in
// float, so that every host interface delivers the same plain values.
struct Value {
  std::uint32_t id;
  double normalized;
};

// Calls `apply(index, normalized)` for each value whose parameter the plug-in
// has, in the list's order; the others are left out.
template <typename Apply>
void ForEachValue(const plug::PluginDescription& plugin, const std::vector<Value>& values, Apply apply) {
  for (const Value& value : values) {
    const int index = plug::ParameterIndexOfId(plugin, value.id);
    if (index >= 0) apply(index, value.normalized);
  }
}

// What an accumulating entry adds onto.
inline float AccumulatedOnto(std::size_t k) { return static_cast<float>(static_cast<double>(k % 7) * 0.125 - 0.375); }

// Runs `inputs` through `process(Sample** inputs, Sample** outputs, frames)` in
// blocks of the pattern's sizes in turn, into `outputs` channels, which start
// at AccumulatedOnto when `accumulate` and at 0 otherwise.
template <typename Sample, typename Process>
std::vector<std::vector<Sample>> RenderBlocks(const Channels& inputs, int outputs, const std::vector<int>& pattern,
                                              bool accumulate, Process process) {
  const std::size_t frames = inputs.empty() ? 0 : inputs[0].size();
  std::vector<std::vector<Sample>> in;
  for (const std::vector<double>& channel : inputs) in.emplace_back(channel.begin(), channel.end());
  std::vector<std::vector<Sample>> out(static_cast<std::size_t>(outputs), std::vector<Sample>(frames));
  if (accumulate) {
    for (std::vector<Sample>& channel : out) {
      for (std::size_t k = 0; k < frames; ++k) channel[k] = static_cast<Sample>(AccumulatedOnto(k));
    }
  }
  std::vector<Sample*> in_pointers(in.size()), out_pointers(out.size());
  for (std::size_t done = 0, i = 0; done < frames; ++i) {
    const std::size_t block = std::min(static_cast<std::size_t>(pattern[i % pattern.size()]), frames - done);
    for (std::size_t c = 0; c < in.size(); ++c) in_pointers[c] = in[c].data() + done;
    for (std::size_t c = 0; c < out.size(); ++c) out_pointers[c] = out[c].data() + done;
    process(in_pointers.data(), out_pointers.data(), static_cast<int>(block));
    done += block;
  }
  return out;
}

// A module rebuilds its gain table in the background after a change; until it is
// ready the curve is evaluated directly and a render differs in its last bits.
// Calls `attempt()` (a render from a fresh reset) until it answers true, waiting
// a little longer each time, for a few seconds at most; answers the last answer.
template <typename Attempt>
bool RetryWhileSettling(Attempt attempt) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  for (int wait_ms = 2;; wait_ms = std::min(2 * wait_ms, 100)) {
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
  }
}

}  // namespace render
