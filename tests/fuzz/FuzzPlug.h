#pragma once

#include <cmath>
#include <cstdlib>

#include "effect/BrindleDescription.h"
#include "framework/plug/IPlugBase.h"
#include "tests/fuzz/FuzzCheck.h"

namespace fuzz {

// A plug-in core with the effect's eight parameter ranges and two preset slots,
// and no signal graph, so that a fresh one per input costs next to nothing. It
// aborts (which the fuzzer reports) when the framework hands it a value outside
// a parameter's range.
inline plug::PluginDescription FuzzDescription() {
  plug::PluginDescription description = kBrindleDescription;
  description.effect_name = "Fuzz";
  return description;
}

class FuzzPlug : public plug::IPlugBase {
 public:
  FuzzPlug() : plug::IPlugBase(FuzzDescription()) {}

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
