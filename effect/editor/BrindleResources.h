#pragma once

#include "framework/graphics/ModuleResources.h"

// The images built into this module. 101 and 102 are the original editor's and
// keep their ids and names; each further plug-in has its background, and each
// switch its strip.
const plug::ModuleResources& BrindleModuleResources();

constexpr int kBackgroundResourceId = 101;
constexpr int kKnobStripResourceId = 102;
constexpr int kStereoBackgroundResourceId = 103;
constexpr int kShaperBackgroundResourceId = 104;
constexpr int kShaperStereoBackgroundResourceId = 105;
constexpr int kListenSwitchResourceId = 106;
constexpr const char* kBackgroundResourceName = "resources/img/metal.png";
constexpr const char* kKnobStripResourceName = "resources/img/uni-small.png";
constexpr const char* kStereoBackgroundResourceName = "resources/img/metal-stereo.png";
constexpr const char* kShaperBackgroundResourceName = "resources/img/metal-shaper.png";
constexpr const char* kShaperStereoBackgroundResourceName = "resources/img/metal-shaper-stereo.png";
constexpr const char* kListenSwitchResourceName = "resources/img/switch-listen.png";
