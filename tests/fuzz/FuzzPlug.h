#pragma once

#include <cmath>
#include <cstdlib>

#include "framework/plug/IPlugBase.h"
#include "tests/fuzz/FuzzCheck.h"

namespace fuzz {

// A plug-in core with the effect's eight parameter ranges and two preset slots,
// and no signal graph, so that a fresh one per input costs next to nothing. It
// aborts (which the fuzzer reports) when the framework hands it a value outside
// a parameter's range.
inline plug::PluginDescription FuzzDescription() {
  return plug::PluginDescription{"Fuzz", "", "Fuzz", 0x00010000,
                                 plug::FourCharCode('f', 'u', 'z', 'z'),
                                 plug::FourCharCode('F', 'u', 'z', 'z'), "1-2", 8, 2, 0,
                                 false, false, false};
}

struct FuzzRange {
  const char* name;
  double value, minimum, maximum, shape;
};

inline constexpr FuzzRange kFuzzRanges[8] = {
    {"Power", 10.0, 0.0, 100.0, 2.0},          {"Attack", 10.0, 1.0, 100.0, 2.0},
    {"Attack Ratio", 10.0, 0.1, 100.0, 1.0},   {"Release", 10.0, 1.0, 100.0, 2.0},
    {"Release Ratio", 100.0, 0.1, 100.0, 1.0}, {"Threshold", -30.0, -60.0, -20.0, 1.0},
    {"Slope", 2.0, 1.0, 10.0, 2.0},            {"Softness", -2.0, -4.0, 0.0, 2.0},
};

class FuzzPlug : public plug::IPlugBase {
 public:
  FuzzPlug() : plug::IPlugBase(FuzzDescription()) {
    for (int i = 0; i < 8; ++i) {
      const FuzzRange& r = kFuzzRanges[i];
      ParameterAt(i)->DefineDouble(r.name, r.value, r.minimum, r.maximum, 0.1, "u");
      ParameterAt(i)->SetShapeExponent(r.shape);
    }
    DefinePreset("Serial Shaper", {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0});
    DefinePreset("Parallel Shaper", {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0});
  }

  void OnParameterChanged(int index) override {
    const plug::PlugParameter* p = ParameterAt(index);
    if (p == nullptr) std::abort();
    const double v = p->CurrentValue();
    if (!(v >= p->Minimum() && v <= p->Maximum())) std::abort();
    ++notifications;
  }
  void ProcessBlock(double**, double**, int) override {}

  long notifications = 0;
};

// Every parameter holds a number inside its range.
inline bool ParametersInRange(const plug::IPlugBase& plug) {
  for (int i = 0; i < plug.ParameterCount(); ++i) {
    const plug::PlugParameter* p = plug.ParameterAt(i);
    const double v = p->CurrentValue();
    if (!(v >= p->Minimum() && v <= p->Maximum())) return false;
  }
  return true;
}

}  // namespace fuzz
