// VST3 text to value (getParamValueByString) and value to text with texts and
// values from outside, on every published parameter ID and some that are not.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/hosts/vst3/Vst3SessionHost.h"

namespace {

struct Session {
  Session() : module(vst3test::Vst3TestModule::BuiltBundle()), instance(module) {}
  testhost::Vst3Module module;
  testhost::Vst3Instance instance;
};

constexpr vst3::ParamID kIds[12] = {0, 1, 2, 3, 4, 5, 6, 7, testhost::kPresetParameter,
                                    testhost::kBypassParameter, 8, 0xFFFFFFFFu};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session session;
  vst3::IEditController* controller = session.instance.controller;
  if (size < 1) return 0;
  const vst3::ParamID id = kIds[data[0] % 12];
  // Bytes as 16-bit characters (pairs, little-endian), terminated as hosts do.
  vst3::String128 text = {};
  size_t units = 0;
  for (size_t i = 1; i + 1 < size && units < 127; i += 2) {
    text[units++] = static_cast<vst3::TChar>(data[i] | (data[i + 1] << 8));
  }
  double normalized = -12345.0;
  const vst3::tresult answer = controller->getParamValueByString(id, text, &normalized);
  if (answer == vst3::kResultOk) {
    FUZZ_CHECK(std::isfinite(normalized));
    FUZZ_CHECK(normalized >= 0.0 && normalized <= 1.0);
    vst3::String128 shown = {};
    if (controller->getParamStringByValue(id, normalized, shown) == vst3::kResultOk) {
      FUZZ_CHECK(std::find(shown, shown + 128, 0) != shown + 128);
    }
  }

  // A value from the same bytes, possibly far outside [0, 1] or not a number.
  double raw = 0.0;
  if (size >= 9) std::memcpy(&raw, data + 1, sizeof raw);
  vst3::String128 shown = {};
  if (controller->getParamStringByValue(id, raw, shown) == vst3::kResultOk) {
    FUZZ_CHECK(std::find(shown, shown + 128, 0) != shown + 128);
  }
  const double plain = controller->normalizedParamToPlain(id, raw);
  const double back = controller->plainParamToNormalized(id, plain);
  (void)back;
  controller->setParamNormalized(id, raw);
  for (vst3::ParamID p = 0; p < 8; ++p) {
    const double n = controller->getParamNormalized(p);
    FUZZ_CHECK(n >= 0.0 && n <= 1.0);
  }
  return 0;
}
