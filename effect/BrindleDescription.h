#pragma once

#include "BrindleVersion.h"
#include "framework/plug/PluginDescription.h"

// The effect's constant identity and configuration, shared by both modules.
inline constexpr plug::PluginDescription kBrindleDescription{
    "Brindle",                               // effect name
    "",                                      // product name
    "Dunmarsh",                              // manufacturer name
    BRINDLE_VERSION_CODE,                    // the project's version
    plug::FourCharCode('y', 'v', 'p', '0'),  // unique ID 0x79767030
    plug::FourCharCode('D', 'n', 's', 'h'),  // manufacturer ID
    "1-2",                                   // one input, two outputs
    8,                                       // parameters
    2,                                       // presets
    0,                                       // latency in samples
    false,                                   // receives MIDI
    false,                                   // saves state as chunks
    false,                                   // instrument
    true,                                    // has an editor (made when a host asks)
};
