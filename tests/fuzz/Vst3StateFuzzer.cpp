// VST3 set-state (the edit controller's state call) with a stream from outside:
// any bytes, delivered in pieces of any size, or failing part-way. One instance
// serves every input; after each it must answer sane values, write a 68-byte
// state that restores to itself, and process a block with finite outputs that
// add up to the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/hosts/vst3/Vst3SessionHost.h"

namespace {

struct Session {
  Session() : module(vst3test::Vst3TestModule::BuiltBundle()), instance(module) {
    FUZZ_CHECK(instance.Setup(48000.0, 64, true));
  }
  testhost::Vst3Module module;
  testhost::Vst3Instance instance;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session session;
  testhost::Vst3Instance& in = session.instance;
  if (size < 2) return 0;
  // Byte 0: low nibble caps each read (0 = no cap); bit 4 makes reads fail
  // after byte 1's count of bytes.
  const uint8_t mode = data[0];
  testhost::MemoryStream stream(std::vector<uint8_t>(data + 2, data + size));
  if (mode & 0x0F) stream.max_chunk = mode & 0x0F;
  if (mode & 0x10) stream.fail_after = data[1];
  const vst3::tresult answer = in.SetState(stream);
  FUZZ_CHECK(answer == vst3::kResultOk || answer == vst3::kResultFalse);

  for (vst3::ParamID id = 0; id < 8; ++id) {
    const double n = in.controller->getParamNormalized(id);
    FUZZ_CHECK(n >= 0.0 && n <= 1.0);
  }
  const std::vector<uint8_t> state = in.GetState();
  FUZZ_CHECK(state.size() == 68);
  FUZZ_CHECK(in.SetState(state) == vst3::kResultOk);
  FUZZ_CHECK(in.GetState() == state);

  static double input[64], out0[64], out1[64];
  static uint32_t seed = 7;
  for (double& x : input) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<double>(static_cast<int32_t>(seed)) / 2147483648.0;
  }
  FUZZ_CHECK(in.Process64(input, out0, out1, 64, nullptr) == vst3::kResultOk);
  for (int k = 0; k < 64; ++k) {
    FUZZ_CHECK(std::isfinite(out0[k]) && std::isfinite(out1[k]));
    FUZZ_CHECK(std::fabs(out0[k] + out1[k] - input[k]) <= 1e-12);
  }
  return 0;
}
