#pragma once

#include "framework/graphics/PixelRect.h"

// Where the editor's parts stand.
constexpr int kEditorWidth = 849;
constexpr int kEditorHeight = 155;
constexpr int kKnobFrames = 20;
constexpr int kKnobCount = 8;
constexpr int kKnobsWithReadout = 7;
constexpr int kFirstKnobLeft = 27;
constexpr int kKnobPitch = 103;
constexpr int kKnobTop = 40;
constexpr int kKnobWidth = 78;
constexpr int kReadoutControlHeight = 99;

// Units of the readouts of parameters 0 to 6 (they differ from the host labels for Slope).
constexpr const char* kReadoutUnits[kKnobsWithReadout] = {"ms", "ms", "%", "ms", "%", "dB", ""};

// The control rectangle of the knob with a readout at `position` (0 to 6).
inline plug::PixelRect ReadoutKnobRect(int position) {
  const int left = kFirstKnobLeft + kKnobPitch * position;
  return {left, kKnobTop, left + kKnobWidth, kKnobTop + kReadoutControlHeight};
}
