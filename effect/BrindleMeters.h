#pragma once

#include <cstdint>

#include "framework/plug/PluginDescription.h"

// The levels the family's plug-ins measure for hosts that show them (LV2 output
// ports): peak levels in dB with a fall of kMeterFallDecibelsPerSecond, per part
// and channel. A meter's ID says which part of which channel it shows; symbols are
// what hosts store: they never change once published.
enum class MeteredPart : std::uint32_t { kInput = 0, kTransient, kSustain, kOutput };
inline constexpr int kMeteredParts = 4;

constexpr std::uint32_t MeterId(MeteredPart part, int channel) {
  return static_cast<std::uint32_t>(part) * 2 + static_cast<std::uint32_t>(channel);
}
constexpr MeteredPart PartOfMeter(std::uint32_t id) { return static_cast<MeteredPart>(id / 2 % kMeteredParts); }
constexpr int ChannelOfMeter(std::uint32_t id) { return static_cast<int>(id % 2); }

// A meter falls back this fast once its part's peaks stop (a common programme
// meter's return), and shows its minimum below it.
inline constexpr double kMeterFallDecibelsPerSecond = 20.0;
inline constexpr double kMeterFloorDecibels = -60.0;
inline constexpr double kMeterCeilingDecibels = 6.0;

namespace brindle_meters {

using plug::MeterDescription;
using P = MeteredPart;
constexpr double kLo = kMeterFloorDecibels;
constexpr double kHi = kMeterCeilingDecibels;

// Each meter once; the plug-ins' lists below are made of them.
inline constexpr MeterDescription kIn{MeterId(P::kInput, 0), "level_in", "Input Level", "dB", kLo, kHi};
inline constexpr MeterDescription kTransient{MeterId(P::kTransient, 0), "level_transient", "Transient Level", "dB", kLo, kHi};
inline constexpr MeterDescription kSustain{MeterId(P::kSustain, 0), "level_sustain", "Sustain Level", "dB", kLo, kHi};
inline constexpr MeterDescription kOut{MeterId(P::kOutput, 0), "level_out", "Output Level", "dB", kLo, kHi};
inline constexpr MeterDescription kInLeft{MeterId(P::kInput, 0), "level_in_l", "Input Level Left", "dB", kLo, kHi};
inline constexpr MeterDescription kInRight{MeterId(P::kInput, 1), "level_in_r", "Input Level Right", "dB", kLo, kHi};
inline constexpr MeterDescription kTransientLeft{MeterId(P::kTransient, 0), "level_transient_l", "Transient Level Left", "dB", kLo, kHi};
inline constexpr MeterDescription kTransientRight{MeterId(P::kTransient, 1), "level_transient_r", "Transient Level Right", "dB", kLo, kHi};
inline constexpr MeterDescription kSustainLeft{MeterId(P::kSustain, 0), "level_sustain_l", "Sustain Level Left", "dB", kLo, kHi};
inline constexpr MeterDescription kSustainRight{MeterId(P::kSustain, 1), "level_sustain_r", "Sustain Level Right", "dB", kLo, kHi};
inline constexpr MeterDescription kOutLeft{MeterId(P::kOutput, 0), "level_out_l", "Output Level Left", "dB", kLo, kHi};
inline constexpr MeterDescription kOutRight{MeterId(P::kOutput, 1), "level_out_r", "Output Level Right", "dB", kLo, kHi};

inline constexpr MeterDescription kSplitterMeters[] = {kIn, kTransient, kSustain};
inline constexpr MeterDescription kStereoSplitterMeters[] = {kInLeft,        kInRight,    kTransientLeft,
                                                             kTransientRight, kSustainLeft, kSustainRight};
inline constexpr MeterDescription kShaperMeters[] = {kIn, kTransient, kSustain, kOut};
inline constexpr MeterDescription kStereoShaperMeters[] = {kInLeft,      kInRight,      kTransientLeft, kTransientRight,
                                                           kSustainLeft, kSustainRight, kOutLeft,       kOutRight};

}  // namespace brindle_meters
