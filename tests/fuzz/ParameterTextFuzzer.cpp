// Text to parameter, as hosts (VST2 opcode 27) and the editor's value entry send it:
// PlugParameter::ParseText on every kind of parameter, and SetParameterFromText.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzPlug.h"

namespace {

// One of each kind a text can meet: continuous, negated, stepped, with display texts.
struct Parameters {
  Parameters() {
    continuous.DefineDouble("Threshold", -30.0, -60.0, -20.0, 0.1, "dB");
    negated.DefineDouble("Gain", 3.0, 0.0, 24.0, 0.01, "dB");
    negated.SetNegatedDisplay(true);
    stepped.DefineInt("Steps", 3, -8, 8, "");
    listed.DefineInt("Mode", 0, 0, 2, "");
    listed.SetDisplayText(0, "off");
    listed.SetDisplayText(1, "on");
    listed.SetDisplayText(2, "");
  }
  plug::PlugParameter continuous, negated, stepped, listed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int index = static_cast<int>(data[0] % 10) - 1;  // -1 and 8 are outside
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);  // may hold NULs

  static const Parameters parameters;
  for (const plug::PlugParameter* p :
       {&parameters.continuous, &parameters.negated, &parameters.stepped, &parameters.listed}) {
    double plain = 12345.0;
    if (p->ParseText(text.c_str(), &plain)) {
      FUZZ_CHECK(std::isfinite(plain));
      // What a readout shows is text the same parameter reads back (a listed
      // parameter reads only its own texts).
      if (p->DisplayTextCount() > 0) continue;
      const std::string shown = p->FormatParamValue(std::fmin(std::fmax(plain, p->Minimum()),
                                                              p->Maximum()));
      double again = 0.0;
      FUZZ_CHECK(p->ParseText(shown.c_str(), &again));
    } else {
      FUZZ_CHECK(plain == 12345.0);
    }
  }

  fuzz::FuzzPlug plug;
  const plug::PlugParameter* target = plug.ParameterAt(index);
  const double before = target != nullptr ? target->CurrentValue() : 0.0;
  const bool taken = plug.SetParameterFromText(index, text.c_str());
  FUZZ_CHECK(fuzz::ParametersInRange(plug));
  if (target == nullptr) FUZZ_CHECK(!taken);
  if (!taken && target != nullptr) FUZZ_CHECK(target->CurrentValue() == before);
  FUZZ_CHECK(!plug.SetParameterFromText(index, nullptr));
  return 0;
}
