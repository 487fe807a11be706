// The modules each torture or audit process loads once, and the counters the
// torture suites add to.
#include "tests/torture/TortureSupport.h"

namespace torture {

Counters& Count() {
  static Counters counters;
  return counters;
}

testhost::Vst2Module& Vst2() {
  static testhost::Vst2Module module(BRINDLE_VST2_MODULE);
  return module;
}

testhost::Vst3Module& Vst3() {
  static testhost::Vst3Module module(BRINDLE_VST3_MODULE);
  return module;
}

}  // namespace torture
