#pragma once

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

struct BrindleParameterDefinition {
  const char* name;
  double default_value;
  double minimum;
  double maximum;
  double step;
  const char* label;
  double shape_exponent;  // 2 gives the lower part of the range more of the travel
};

inline constexpr BrindleParameterDefinition kBrindleParameters[kBrindleParameterCount] = {
    {"Power", 10.0, 0.0, 100.0, 0.1, "ms", 2.0},
    {"Attack", 10.0, 1.0, 100.0, 0.1, "ms", 2.0},
    {"Attack Ratio", 10.0, 0.1, 100.0, 0.1, "%", 1.0},
    {"Release", 10.0, 1.0, 100.0, 0.1, "ms", 2.0},
    {"Release Ratio", 100.0, 0.1, 100.0, 0.1, "%", 1.0},
    {"Threshold", -30.0, -60.0, -20.0, 0.1, "dB", 1.0},
    {"Slope", 2.0, 1.0, 10.0, 0.1, "-", 2.0},
    {"Softness", -2.0, -4.0, 0.0, 0.1, "-", 2.0},
};
