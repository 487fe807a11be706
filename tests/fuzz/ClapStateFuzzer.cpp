// CLAP state load with a stream from outside: any bytes, delivered in pieces of
// any size, or failing part-way, into the original (its parameter block) or the
// module's last plug-in (a codec state, with a choice among its parameters). One
// instance of each serves every input; after each, a refused load must have
// changed nothing, every value must lie in its range, the state saves as bytes
// that load back to themselves, and a block processes to finite outputs (the
// original's adding up to the input).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace {

constexpr int kFrames = 64;

struct Session {
  explicit Session(testhost::ClapModule& module, const char* id) : instance(module, id) {
    FUZZ_CHECK(instance.Activate(48000.0, 1, kFrames));
    const testhost::PortLayout& ports = instance.Ports();
    in.assign(static_cast<std::size_t>(ports.InputChannels()), std::vector<double>(kFrames));
    out.assign(static_cast<std::size_t>(ports.OutputChannels()), std::vector<double>(kFrames));
    for (auto& channel : in) in_pointers.push_back(channel.data());
    for (auto& channel : out) out_pointers.push_back(channel.data());
  }
  testhost::ClapInstance instance;
  std::vector<std::vector<double>> in, out;
  std::vector<const double*> in_pointers;
  std::vector<double*> out_pointers;
};

testhost::ClapModule& Module() {
  static testhost::ClapModule module(BRINDLE_CLAP_MODULE, /*keep_loaded=*/true);
  return module;
}

Session& SessionFor(bool last) {
  const clap::PluginFactory& factory = Module().Factory();
  static Session original(Module(), factory.get_plugin_descriptor(&factory, 0)->id);
  static Session codec(Module(),
                       factory.get_plugin_descriptor(&factory, factory.get_plugin_count(&factory) - 1)->id);
  return last ? codec : original;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: low nibble caps each read (0 = no cap); bit 4 makes reads fail
  // after byte 1's count of bytes; bit 5 picks the module's last plug-in.
  const uint8_t mode = data[0];
  Session& session = SessionFor((mode & 0x20) != 0);
  testhost::ClapInstance& in = session.instance;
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
    if (info.flags & clap::param_flag::kStepped) FUZZ_CHECK(v == std::round(v));
  }
  const std::vector<uint8_t> state = in.SaveState(7);
  FUZZ_CHECK(state.size() == before.size());
  FUZZ_CHECK(in.LoadState(state, 5));
  FUZZ_CHECK(in.SaveState() == state);

  static uint32_t seed = 7;
  for (auto& channel : session.in) {
    for (double& x : channel) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<double>(static_cast<int32_t>(seed)) / 2147483648.0;
    }
  }
  FUZZ_CHECK(in.Process(session.in_pointers.data(), session.out_pointers.data(), kFrames) ==
             clap::status::kContinue);
  for (const auto& channel : session.out) {
    for (double y : channel) FUZZ_CHECK(std::isfinite(y));
  }
  if (&session == &SessionFor(false)) {
    for (int k = 0; k < kFrames; ++k) {
      FUZZ_CHECK(std::fabs(session.out[0][k] + session.out[1][k] - session.in[0][k]) <= 1e-12 + DBL_MIN);
    }
  }
  return 0;
}
