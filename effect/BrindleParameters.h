#pragma once

#include <cstdint>

// The effect's eight parameters, in index order, with their units and ranges.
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

// `id` is the parameter's identity for hosts that address parameters by ID, and
// `symbol` its name for hosts that need a machine-readable one: both stay fixed
// once published, whatever the order or the display names become.
struct BrindleParameterDefinition {
  std::uint32_t id;
  const char* symbol;
  const char* name;
  double default_value;
  double minimum;
  double maximum;
  double step;
  const char* label;
  double shape_exponent;  // 2 gives the lower part of the range more of the travel
};

inline constexpr BrindleParameterDefinition kBrindleParameters[kBrindleParameterCount] = {
    {0, "power", "Power", 10.0, 0.0, 100.0, 0.1, "ms", 2.0},
    {1, "attack", "Attack", 10.0, 1.0, 100.0, 0.1, "ms", 2.0},
    {2, "attack_ratio", "Attack Ratio", 10.0, 0.1, 100.0, 0.1, "%", 1.0},
    {3, "release", "Release", 10.0, 1.0, 100.0, 0.1, "ms", 2.0},
    {4, "release_ratio", "Release Ratio", 100.0, 0.1, 100.0, 0.1, "%", 1.0},
    {5, "threshold", "Threshold", -30.0, -60.0, -20.0, 0.1, "dB", 1.0},
    {6, "slope", "Slope", 2.0, 1.0, 10.0, 0.1, "-", 2.0},
    {7, "softness", "Softness", -2.0, -4.0, 0.0, 0.1, "-", 2.0},
};
