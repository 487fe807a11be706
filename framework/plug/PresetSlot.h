#pragma once

#include <string>

#include "StateChunk.h"

namespace plug {

constexpr int kMaxPresetNameLength = 255;

// One entry of the preset list (the core's, read and written under its state lock).
struct PresetSlot {
  bool initialised = false;
  std::string name = "empty";  // at most kMaxPresetNameLength characters
  StateChunk values;           // a parameter block when initialised
};

}  // namespace plug
