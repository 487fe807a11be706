#pragma once

#include <cstdint>

#include "framework/plug/PluginDescription.h"

// The parameters of the Brindle plug-ins. Every plug-in of the family starts
// with the splitter's eight, in this order; the stereo plug-ins add Link, the
// shapers the gains, Listen and Output. IDs and symbols are what hosts store in
// sessions: they never change once published.

// The splitter's eight, by index (the same in every plug-in).
enum BrindleParameter {
  kPower = 0,
  kAttack,
  kAttackRatio,
  kRelease,
  kReleaseRatio,
  kThreshold,
  kSlope,
  kSoftness,
  kBrindleParameterCount
};

// The stable IDs of the parameters beyond the eight (which are 0 .. 7).
inline constexpr std::uint32_t kLinkId = 8;
inline constexpr std::uint32_t kTransientGainId = 9;
inline constexpr std::uint32_t kSustainGainId = 10;
inline constexpr std::uint32_t kListenId = 11;
inline constexpr std::uint32_t kOutputId = 12;

// Listen's values.
enum class Listen { kMix = 0, kTransient = 1, kSustain = 2 };
inline constexpr const char* kListenChoices[] = {"Mix", "Transient", "Sustain"};

namespace brindle_parameters {

using plug::ParameterDescription;

// id, symbol, name, unit, minimum, maximum, default, step, shape exponent
inline constexpr ParameterDescription kPower{0, "power", "Power", "ms", 0.0, 100.0, 10.0, 0.1, 2.0};
inline constexpr ParameterDescription kAttack{1, "attack", "Attack", "ms", 1.0, 100.0, 10.0, 0.1, 2.0};
inline constexpr ParameterDescription kAttackRatio{2, "attack_ratio", "Attack Ratio", "%", 0.1, 100.0, 10.0, 0.1, 1.0};
inline constexpr ParameterDescription kRelease{3, "release", "Release", "ms", 1.0, 100.0, 10.0, 0.1, 2.0};
inline constexpr ParameterDescription kReleaseRatio{4, "release_ratio", "Release Ratio", "%", 0.1, 100.0, 100.0, 0.1, 1.0};
inline constexpr ParameterDescription kThreshold{5, "threshold", "Threshold", "dB", -60.0, -20.0, -30.0, 0.1, 1.0};
inline constexpr ParameterDescription kSlope{6, "slope", "Slope", "-", 1.0, 10.0, 2.0, 0.1, 2.0};
inline constexpr ParameterDescription kSoftness{7, "softness", "Softness", "-", -4.0, 0.0, -2.0, 0.1, 2.0};
// At 100 % one detector, fed by the mean power of both channels, drives both;
// at 0 % each channel is split on its own.
inline constexpr ParameterDescription kLink{kLinkId, "link", "Link", "%", 0.0, 100.0, 100.0, 0.1, 1.0};
// -60 dB removes the part.
inline constexpr ParameterDescription kTransientGain{kTransientGainId, "transient_gain", "Transient Gain", "dB", -60.0, 12.0, 0.0, 0.1, 1.0};
inline constexpr ParameterDescription kSustainGain{kSustainGainId, "sustain_gain", "Sustain Gain", "dB", -60.0, 12.0, 0.0, 0.1, 1.0};
inline constexpr ParameterDescription kListen{kListenId, "listen", "Listen", "-", 0.0, 2.0, 0.0, 1.0, 1.0, plug::Table<const char*>(kListenChoices)};
inline constexpr ParameterDescription kOutput{kOutputId, "output", "Output", "dB", -24.0, 12.0, 0.0, 0.1, 1.0};

}  // namespace brindle_parameters

// Each plug-in's parameters, in index order.
inline constexpr plug::ParameterDescription kBrindleParameters[] = {
    brindle_parameters::kPower,        brindle_parameters::kAttack,
    brindle_parameters::kAttackRatio,  brindle_parameters::kRelease,
    brindle_parameters::kReleaseRatio, brindle_parameters::kThreshold,
    brindle_parameters::kSlope,        brindle_parameters::kSoftness};
inline constexpr plug::ParameterDescription kBrindleStereoParameters[] = {
    brindle_parameters::kPower,        brindle_parameters::kAttack,
    brindle_parameters::kAttackRatio,  brindle_parameters::kRelease,
    brindle_parameters::kReleaseRatio, brindle_parameters::kThreshold,
    brindle_parameters::kSlope,        brindle_parameters::kSoftness,
    brindle_parameters::kLink};
inline constexpr plug::ParameterDescription kBrindleShaperParameters[] = {
    brindle_parameters::kPower,         brindle_parameters::kAttack,
    brindle_parameters::kAttackRatio,   brindle_parameters::kRelease,
    brindle_parameters::kReleaseRatio,  brindle_parameters::kThreshold,
    brindle_parameters::kSlope,         brindle_parameters::kSoftness,
    brindle_parameters::kTransientGain, brindle_parameters::kSustainGain,
    brindle_parameters::kListen,        brindle_parameters::kOutput};
inline constexpr plug::ParameterDescription kBrindleShaperStereoParameters[] = {
    brindle_parameters::kPower,         brindle_parameters::kAttack,
    brindle_parameters::kAttackRatio,   brindle_parameters::kRelease,
    brindle_parameters::kReleaseRatio,  brindle_parameters::kThreshold,
    brindle_parameters::kSlope,         brindle_parameters::kSoftness,
    brindle_parameters::kLink,          brindle_parameters::kTransientGain,
    brindle_parameters::kSustainGain,   brindle_parameters::kListen,
    brindle_parameters::kOutput};

// Until the test hosts read the description: the splitter's entry type.
using BrindleParameterDefinition = plug::ParameterDescription;
