#pragma once

#include <cstdint>

#include "effect/BrindleParameters.h"

// The module's permanent identities and its port layout. Hosts store the URIs
// and the port symbols in sessions: neither may change once published.
namespace lv2 {

inline constexpr const char* kPluginUri = "urn:dunmarsh:brindle";
inline constexpr const char* kUiUri = "urn:dunmarsh:brindle#ui";
inline constexpr const char* kPresetUriPrefix = "urn:dunmarsh:brindle#preset-";

// The parameters are the control inputs 0 .. 7 in parameter order, so a host's
// n-th control is parameter n; the audio ports follow.
inline constexpr std::uint32_t kControlPortCount = kBrindleParameterCount;
inline constexpr std::uint32_t kInputPort = kControlPortCount;
inline constexpr std::uint32_t kTransientPort = kControlPortCount + 1;
inline constexpr std::uint32_t kSustainPort = kControlPortCount + 2;
inline constexpr std::uint32_t kPortCount = kControlPortCount + 3;

// The project's version as LV2 spells it. The URI is the major version; an odd or
// zero minor (or an odd micro) version marks a development build that hosts hide,
// so each release maps to even numbers: minor 2 * (100 * major + minor), micro
// 2 * patch. Later releases always get larger numbers.
constexpr int Lv2MinorVersion(int major, int minor) { return 2 * (100 * major + minor); }
constexpr int Lv2MicroVersion(int patch) { return 2 * patch; }

}  // namespace lv2
