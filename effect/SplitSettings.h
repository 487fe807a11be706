#pragma once

#include <cmath>
#include <cstdint>

#include "effect/BrindleParameters.h"
#include "effect/TimeFactor.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainSwellFilter.h"
#include "filters/dynamic/PowerFilter.h"

// The split's eight settings in the effect's own units, and how each becomes settings
// of the filters: one place for every graph that splits, so that all of them give the
// same bits for the same values. Each Apply function makes the filter setter calls of
// one setting in a fixed order, with the operations in the order the factors are
// compared in (TimeFactor.h). None allocates or waits; the gain curve's setters start
// its background table rebuild.

// The gain curve's table: scaled levels 0 .. 4096 in steps of 1/64 (2 MiB).
inline constexpr std::uint64_t kSplitGainTableSize = 0x40000;
inline constexpr std::uint64_t kSplitGainTablePrecision = 64;

struct SplitSettings {
  double power_ms;       // averaging time of the power estimate; 0 = none
  double attack_ms;      // slow envelope's attack
  double attack_ratio;   // fast envelope's attack, % of attack_ms
  double release_ms;     // fast envelope's release
  double release_ratio;  // slow envelope's release, % of release_ms
  double threshold_db;   // of the envelope difference, dB of power
  double slope;          // the gain curve's ratio
  double softness;       // decimal logarithm of the knee width in dB^2

  // The parameter table's defaults.
  static constexpr SplitSettings Defaults() {
    return {kBrindleParameters[kPower].default_value,        kBrindleParameters[kAttack].default_value,
            kBrindleParameters[kAttackRatio].default_value,  kBrindleParameters[kRelease].default_value,
            kBrindleParameters[kReleaseRatio].default_value, kBrindleParameters[kThreshold].default_value,
            kBrindleParameters[kSlope].default_value,        kBrindleParameters[kSoftness].default_value};
  }
};

// Threshold in dB of power to the linear level the gain curve divides by.
inline double ThresholdLevel(double decibels) { return std::pow(10.0, decibels / 10.0); }
// Softness exponent to the knee width in dB^2.
inline double KneeSoftness(double exponent) { return std::pow(10.0, exponent); }

inline void ApplyPower(Quor::PowerFilter<double>& power, double power_ms, double fs) {
  power.set_memory(MemoryFactor(power_ms, fs));
}
// Attack sets both envelopes' attack; its ratio only the fast one's.
inline void ApplyAttack(Quor::AttackReleaseFilter<double>& slow, Quor::AttackReleaseFilter<double>& fast,
                        double attack_ms, double attack_ratio, double fs) {
  slow.set_attack(TimeFactor(attack_ms, fs));
  fast.set_attack(TimeFactor(attack_ms, attack_ratio, fs));
}
inline void ApplyAttackRatio(Quor::AttackReleaseFilter<double>& fast, double attack_ms, double attack_ratio,
                             double fs) {
  fast.set_attack(TimeFactor(attack_ms, attack_ratio, fs));
}
// Release sets both envelopes' release; its ratio only the slow one's.
inline void ApplyRelease(Quor::AttackReleaseFilter<double>& slow, Quor::AttackReleaseFilter<double>& fast,
                         double release_ms, double release_ratio, double fs) {
  fast.set_release(TimeFactor(release_ms, fs));
  slow.set_release(TimeFactor(release_ms, release_ratio, fs));
}
inline void ApplyReleaseRatio(Quor::AttackReleaseFilter<double>& slow, double release_ms, double release_ratio,
                              double fs) {
  slow.set_release(TimeFactor(release_ms, release_ratio, fs));
}
inline void ApplyThreshold(Quor::GainSwellFilter<double>& curve, double threshold_db) {
  curve.set_threshold(ThresholdLevel(threshold_db));
}
inline void ApplySlope(Quor::GainSwellFilter<double>& curve, double slope) { curve.set_ratio(slope); }
inline void ApplySoftness(Quor::GainSwellFilter<double>& curve, double softness) {
  curve.set_softness(KneeSoftness(softness));
}

// What a new sampling rate changes: the five time factors, at `fs`.
inline void ApplyTimeConstants(Quor::PowerFilter<double>& power, Quor::AttackReleaseFilter<double>& slow,
                               Quor::AttackReleaseFilter<double>& fast, const SplitSettings& s, double fs) {
  power.set_memory(MemoryFactor(s.power_ms, fs));
  slow.set_release(TimeFactor(s.release_ms, s.release_ratio, fs));
  slow.set_attack(TimeFactor(s.attack_ms, fs));
  fast.set_release(TimeFactor(s.release_ms, fs));
  fast.set_attack(TimeFactor(s.attack_ms, s.attack_ratio, fs));
}
