#pragma once

// The classes Brindle.vst3 offers, one row each, for the module cases that run
// over every class: each row names the plug-in's description and what the
// module must publish for it beyond the description's own texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "effect/BrindleDescription.h"
#include "host/vst3/Vst3Abi.h"

namespace vst3test {

struct Vst3Class {
  const plug::PluginDescription* description;
  // The class ID as hosts store it (the four words in hexadecimal).
  const char* class_id_text;
  // For each input channel, the output channels that add up to it: the
  // splitters' transient and sustained parts, a shaper's output at its neutral
  // settings.
  std::vector<std::vector<int>> parts;

  const plug::PluginDescription& Description() const { return *description; }
  bool UsesCodec() const { return description->state_layout == plug::StateLayout::kParameterCodec; }
  // The 16 bytes the factory publishes on this platform.
  vst3::Uid ClassId() const {
    unsigned words[4] = {};
    std::sscanf(class_id_text, "%8x%8x%8x%8x", &words[0], &words[1], &words[2], &words[3]);
    return vst3::MakeUid(words[0], words[1], words[2], words[3]);
  }
};

// In the order the factory lists them.
inline const std::vector<Vst3Class>& ModuleClasses() {
  static const std::vector<Vst3Class> classes = {
      {&kBrindleDescription, "F2AEE70D00DE4F4E446E736879767030", {{0, 1}}},
      {&kBrindleStereoDescription, "F2AEE70D00DE4F4E446E736879767031", {{0, 2}, {1, 3}}},
      {&kBrindleShaperDescription, "F2AEE70D00DE4F4E446E736879767032", {{0}}},
      {&kBrindleShaperStereoDescription, "F2AEE70D00DE4F4E446E736879767033", {{0}, {1}}},
  };
  return classes;
}

// "Brindle", "BrindleStereo", ...: the class in a case's name.
inline std::string ClassCaseName(const ::testing::TestParamInfo<Vst3Class>& info) {
  std::string name;
  for (const char* c = info.param.description->effect_name; *c != '\0'; ++c) {
    if (*c != ' ') name += *c;
  }
  return name;
}

}  // namespace vst3test
