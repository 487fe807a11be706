// VST3 set-state (the edit controller's state call) with a stream from outside:
// any bytes, delivered in pieces of any size, or failing part-way, into the first
// Brindle (its 68-byte parameter block) or Brindle Stereo (the parameter codec).
// One instance of each serves every input; after each it must answer sane
// values, write a state of its layout's size that restores to itself, and
// process a block with finite outputs whose parts add up to each input channel.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "effect/BrindleDescription.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/hosts/vst3/Vst3SessionHost.h"

namespace {

struct Session {
  Session()
      : module(vst3test::Vst3TestModule::BuiltBundle()),
        block(module, kBrindleDescription),
        codec(module, kBrindleStereoDescription) {
    FUZZ_CHECK(block.Setup(48000.0, 64, true));
    FUZZ_CHECK(codec.Setup(48000.0, 64, true));
  }
  testhost::Vst3Module module;
  testhost::Vst3Instance block;
  testhost::Vst3Instance codec;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session session;
  if (size < 2) return 0;
  // Byte 0: low nibble caps each read (0 = no cap); bit 4 makes reads fail
  // after byte 1's count of bytes; bit 5 picks the codec plug-in.
  const uint8_t mode = data[0];
  const bool codec = (mode & 0x20) != 0;
  const plug::PluginDescription& plugin = codec ? kBrindleStereoDescription : kBrindleDescription;
  testhost::Vst3Instance& in = codec ? session.codec : session.block;
  testhost::MemoryStream stream(std::vector<uint8_t>(data + 2, data + size));
  if (mode & 0x0F) stream.max_chunk = mode & 0x0F;
  if (mode & 0x10) stream.fail_after = data[1];
  const vst3::tresult answer = in.SetState(stream);
  FUZZ_CHECK(answer == vst3::kResultOk || answer == vst3::kResultFalse);

  for (const plug::ParameterDescription& parameter : plugin.parameters) {
    const double n = in.controller->getParamNormalized(parameter.id);
    FUZZ_CHECK(n >= 0.0 && n <= 1.0);
  }
  const std::vector<uint8_t> state = in.GetState();
  const size_t pairs = static_cast<size_t>(plugin.parameters.size()) + 1;  // and the bypass switch
  FUZZ_CHECK(state.size() == (codec ? 12 + 12 * pairs : 68));
  FUZZ_CHECK(in.SetState(state) == vst3::kResultOk);
  FUZZ_CHECK(in.GetState() == state);

  // Bypass off again, so that the parts are the effect's own.
  testhost::ParameterChanges off;
  off.Add(testhost::kBypassParameter, 0, 0.0);
  static double input[2][64], output[4][64];
  static uint32_t seed = 7;
  for (auto& channel : input) {
    for (double& x : channel) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<double>(static_cast<int32_t>(seed)) / 2147483648.0;
    }
  }
  double* ins[] = {input[0], input[1]};
  double* outs[] = {output[0], output[1], output[2], output[3]};
  FUZZ_CHECK(in.ProcessChannels64(ins, outs, 64, &off) == vst3::kResultOk);
  // Output channel o is a part of input channel o mod the inputs.
  const int inputs = plug::ChannelCount(plugin.inputs);
  const int outputs = plug::ChannelCount(plugin.outputs);
  for (int k = 0; k < 64; ++k) {
    for (int c = 0; c < inputs; ++c) {
      double sum = 0.0;
      for (int o = c; o < outputs; o += inputs) {
        FUZZ_CHECK(std::isfinite(output[o][k]));
        sum += output[o][k];
      }
      FUZZ_CHECK(std::fabs(sum - input[c][k]) <= 1e-12);
    }
  }
  return 0;
}
