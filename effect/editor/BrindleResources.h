#pragma once

#include "framework/graphics/ModuleResources.h"

// The images built into this module: 101 the background, 102 the knob strip.
const plug::ModuleResources& BrindleModuleResources();

constexpr int kBackgroundResourceId = 101;
constexpr int kKnobStripResourceId = 102;
constexpr const char* kBackgroundResourceName = "resources/img/metal.png";
constexpr const char* kKnobStripResourceName = "resources/img/uni-small.png";
