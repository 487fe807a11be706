// CLAP state load with a stream from outside: any bytes, delivered in pieces of
// any size, or failing part-way. One instance serves every input; after each, a
// refused load must have changed nothing, every value must lie in its range, the
// state saves as 68 bytes that load back to themselves, and a block processes
// to finite outputs that add up to the input.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace {

struct Session {
  Session() : module(BRINDLE_CLAP_MODULE, /*keep_loaded=*/true), instance(module) {
    FUZZ_CHECK(instance.Activate(48000.0, 1, 64));
  }
  testhost::ClapModule module;
  testhost::ClapInstance instance;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session session;
  testhost::ClapInstance& in = session.instance;
  if (size < 2) return 0;
  // Byte 0: low nibble caps each read (0 = no cap); bit 4 makes reads fail
  // after byte 1's count of bytes.
  const uint8_t mode = data[0];
  testhost::ClapStream stream;
  stream.bytes.assign(data + 2, data + size);
  if (mode & 0x0F) stream.max_chunk = mode & 0x0F;
  if (mode & 0x10) stream.fail_after = data[1];
  const std::vector<uint8_t> before = in.SaveState();
  const clap::InputStream input = stream.In();
  const bool loaded = in.State().load(in.Plugin(), &input);
  if (!loaded) FUZZ_CHECK(in.SaveState() == before);

  for (const clap::ParamInfo& info : in.Infos()) {
    const double v = in.Value(info.id);
    FUZZ_CHECK(v >= info.min_value && v <= info.max_value);
  }
  const std::vector<uint8_t> state = in.SaveState(7);
  FUZZ_CHECK(state.size() == 68);
  FUZZ_CHECK(in.LoadState(state, 5));
  FUZZ_CHECK(in.SaveState() == state);

  static double input_samples[64], out0[64], out1[64];
  static uint32_t seed = 7;
  for (double& x : input_samples) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<double>(static_cast<int32_t>(seed)) / 2147483648.0;
  }
  FUZZ_CHECK(in.Process(input_samples, out0, out1, 64) == clap::status::kContinue);
  for (int k = 0; k < 64; ++k) {
    FUZZ_CHECK(std::isfinite(out0[k]) && std::isfinite(out1[k]));
    FUZZ_CHECK(std::fabs(out0[k] + out1[k] - input_samples[k]) <= 1e-12 + DBL_MIN);
  }
  return 0;
}
