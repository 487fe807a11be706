// The counters the torture suites and the audit add to.
#include "tests/torture/TortureSupport.h"

namespace torture {

Counters& Count() {
  static Counters counters;
  return counters;
}

}  // namespace torture
