#pragma once

// The plug-ins of the VST2 binaries as the module tests expect to meet them, one
// case per binary, and a fixture holding one opened instance of a case's binary.
// The adapter reads everything from the plug-in's description, so the cases run
// the same tests over every binary; what a case expects is written out here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "tests/hosts/vst2/Vst2TestHost.h"

namespace vst2test {

struct PinCase {
  const char* label;
  int32_t flags;
  int32_t arrangement;  // of the pin's bus
};

struct PluginCase {
  const char* binary;
  const char* name;
  int32_t unique_id;
  int inputs;
  int outputs;
  int parameters;
  std::vector<const char*> programs;
  bool chunks;  // saves its state as chunks (the codec's)
  // For each output, the input whose part it carries: every input is the sum of
  // its parts (a splitter's transient and sustained parts; a shaper's output at
  // its neutral settings, which the shapers open with).
  std::vector<int> part_of;
  // Every factory program keeps the parts adding up (the splitters'); a shaper's
  // programs after the first shape the sound.
  bool programs_add_up;
  std::vector<PinCase> input_pins;
  std::vector<PinCase> output_pins;
  int32_t input_arrangement;
  int32_t output_arrangement;
};

inline const std::vector<PluginCase>& PluginCases() {
  static const std::vector<PluginCase> cases = {
      // Its two outputs are one bus of two discrete parts, no left/right pair.
      {"brindle_vst2", "Brindle", 0x79767030, 1, 2, 8,
       {"Serial Shaper", "Parallel Shaper"}, false, {0, 0}, true,
       {{"In", 1, 0}}, {{"Transient", 1, -2}, {"Sustain", 1, -2}}, 0, -2},
      {"brindle_stereo_vst2", "Brindle Stereo", 0x79767031, 2, 4, 9,
       {"Linked", "Independent Channels"}, true, {0, 1, 0, 1}, true,
       {{"In Left", 3, 1}, {"In Right", 1, 1}},
       {{"Transient Left", 3, 1}, {"Transient Right", 1, 1}, {"Sustain Left", 3, 1},
        {"Sustain Right", 1, 1}},
       1, -2},
      {"brindle_shaper_vst2", "Brindle Shaper", 0x79767032, 1, 1, 12,
       {"Neutral", "More Attack", "Softer Attack", "More Body", "Tighter"}, true, {0}, false,
       {{"In", 1, 0}}, {{"Out", 1, 0}}, 0, 0},
      {"brindle_shaper_stereo_vst2", "Brindle Shaper Stereo", 0x79767033, 2, 2, 13,
       {"Neutral", "More Attack", "Softer Attack", "More Body", "Tighter"}, true, {0, 1}, false,
       {{"In Left", 3, 1}, {"In Right", 1, 1}}, {{"Out Left", 3, 1}, {"Out Right", 1, 1}}, 1, 1},
  };
  return cases;
}

// What test listings show of a case.
inline void PrintTo(const PluginCase& c, std::ostream* os) { *os << c.name; }

// The cases whose plug-ins store the codec's chunks.
inline std::vector<PluginCase> ChunkPluginCases() {
  std::vector<PluginCase> cases;
  for (const PluginCase& c : PluginCases()) {
    if (c.chunks) cases.push_back(c);
  }
  return cases;
}

// "BrindleStereo": the effect name without spaces, for the tests' names.
inline std::string CaseName(const ::testing::TestParamInfo<PluginCase>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if (*c != ' ') name += *c;
  }
  return name;
}

// The description of a case's plug-in in the module's list (null if it has none).
inline const plug::PluginDescription* DescriptionOf(const PluginCase& c) {
  return plug::PluginByUniqueId(c.unique_id);
}

// The module of a case's binary; fails the test when the build has none.
inline Vst2Module* ModuleOfCase(const PluginCase& c) {
  const Vst2Binary* binary = Vst2BinaryOf(c.unique_id);
  if (binary == nullptr) {
    ADD_FAILURE() << "no VST2 binary carries " << c.name;
    return nullptr;
  }
  Vst2Module& module = ModuleOf(*binary);
  if (!module.Loaded()) {
    ADD_FAILURE() << binary->path << ": " << module.Error();
    return nullptr;
  }
  return &module;
}

// Per-channel sample arrays of one direction, and the pointer arrays hosts pass.
template <typename Sample>
struct ChannelBuffers {
  ChannelBuffers(int channels, int frames, Sample fill = Sample(0))
      : data(static_cast<size_t>(channels), std::vector<Sample>(static_cast<size_t>(frames), fill)) {}
  // The host's pointer array for the block starting at `offset`.
  Sample** At(int offset) {
    pointers.clear();
    for (std::vector<Sample>& channel : data) pointers.push_back(channel.data() + offset);
    return pointers.data();
  }
  std::vector<Sample>& operator[](int channel) { return data[static_cast<size_t>(channel)]; }
  int Frames() const { return data.empty() ? 0 : static_cast<int>(data[0].size()); }

  std::vector<std::vector<Sample>> data;
  std::vector<Sample*> pointers;
};

// Runs `inputs` through a processing entry in blocks of `block` frames.
template <typename Sample, typename Entry>
void RunBlocks(vst2::EffectRecord* effect, Entry entry, ChannelBuffers<Sample>& inputs,
               ChannelBuffers<Sample>& outputs, int block) {
  const int frames = inputs.Frames();
  for (int start = 0; start < frames; start += block) {
    const int n = std::min(block, frames - start);
    entry(effect, inputs.At(start), outputs.At(start), n);
  }
}

// The largest distance between an input and the sum of its parts.
template <typename Sample>
double LargestPartsError(const PluginCase& c, ChannelBuffers<Sample>& inputs,
                         ChannelBuffers<Sample>& outputs) {
  double largest = 0.0;
  for (int k = 0; k < inputs.Frames(); ++k) {
    for (int in = 0; in < c.inputs; ++in) {
      double sum = 0.0;
      for (int out = 0; out < c.outputs; ++out) {
        if (c.part_of[static_cast<size_t>(out)] == in) sum += static_cast<double>(outputs[out][static_cast<size_t>(k)]);
      }
      const double error = std::abs(sum - static_cast<double>(inputs[in][static_cast<size_t>(k)]));
      if (!(error <= largest)) largest = error;  // a NaN stays the largest
    }
  }
  return largest;
}

// One instance of a case's binary, opened the way hosts open it (Vst2Instance::Start).
class Vst2StartedPlugin : public ::testing::TestWithParam<PluginCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(DescriptionOf(GetParam()), nullptr) << GetParam().name << " is not in the module's list";
    module = ModuleOfCase(GetParam());
    ASSERT_NE(module, nullptr);
    plugin = std::make_unique<Vst2Instance>(module->Entry());
    ASSERT_TRUE(plugin->Valid());
    plugin->Start();
  }

  const PluginCase& Case() const { return GetParam(); }
  const plug::PluginDescription& Description() const { return *DescriptionOf(GetParam()); }
  // The display text of parameter `index` (op 7).
  std::string Display(int index) { return plugin->Text(vst2::op::kGetParamDisplay, index); }
  bool SetText(int index, const char* text) {
    return plugin->Dispatch(vst2::op::kString2Parameter, index, 0, const_cast<char*>(text)) == 1;
  }

  Vst2Module* module = nullptr;
  std::unique_ptr<Vst2Instance> plugin;
};

}  // namespace vst2test
