// VST2 set-chunk (opcode 24) with program and bank chunks from outside, and text
// to parameter (opcode 27), through a binary's dispatcher as a host calls it.
// One instance serves every input, as in a long host session; after each input
// it must still answer sane values, save a program chunk of the size it saved at
// first and process a block whose outputs are finite and, for a splitter (two
// outputs per input: the transient parts, then the sustained ones), add up to
// each input. Built once per binary it fuzzes (BRINDLE_VST2_MODULE).
#include <dlfcn.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/vst2/Vst2Abi.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

intptr_t HostCallback(vst2::EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == 1 ? 2400 : 0;  // version; everything else unknown
}

struct Instance {
  Instance() {
    void* module = dlopen(BRINDLE_VST2_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      std::printf("cannot load %s: %s\n", BRINDLE_VST2_MODULE, dlerror());
      std::abort();
    }
    auto entry = reinterpret_cast<vst2::EntryProc>(dlsym(module, "VSTPluginMain"));
    FUZZ_CHECK(entry != nullptr);
    effect = entry(&HostCallback);
    FUZZ_CHECK(effect != nullptr && effect->magic == vst2::kEffectMagic);
    Call(vst2::op::kOpen, 0, 0, nullptr, 0.0f);
    Call(vst2::op::kSetSampleRate, 0, 0, nullptr, 48000.0f);
    Call(vst2::op::kSetBlockSize, 0, 64, nullptr, 0.0f);
    Call(vst2::op::kMainsChanged, 0, 1, nullptr, 0.0f);
    void* bytes = nullptr;
    program_chunk_size = Call(vst2::op::kGetChunk, 1, 0, &bytes, 0.0f);
    FUZZ_CHECK(program_chunk_size > 0 && bytes != nullptr);
    FUZZ_CHECK(effect->num_inputs >= 1 && effect->num_inputs <= kMaxChannels);
    FUZZ_CHECK(effect->num_outputs >= 1 && effect->num_outputs <= kMaxChannels);
  }
  intptr_t Call(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  static constexpr int kMaxChannels = 4;
  vst2::EffectRecord* effect = nullptr;
  intptr_t program_chunk_size = 0;
};

void CheckStillSane(Instance& in) {
  vst2::EffectRecord* e = in.effect;
  for (int i = 0; i < e->num_params; ++i) {
    const float n = e->get_parameter(e, i);
    FUZZ_CHECK(n >= 0.0f && n <= 1.0f);
  }
  void* bytes = nullptr;
  FUZZ_CHECK(in.Call(vst2::op::kGetChunk, 1, 0, &bytes, 0.0f) == in.program_chunk_size && bytes != nullptr);
  const intptr_t bank_size = in.Call(vst2::op::kGetChunk, 0, 0, &bytes, 0.0f);
  FUZZ_CHECK(bank_size >= 8 && bytes != nullptr);
  const int32_t program = static_cast<int32_t>(in.Call(vst2::op::kGetProgram, 0, 0, nullptr, 0));
  FUZZ_CHECK(program >= 0 && program < e->num_programs);
  char name[256] = {};
  in.Call(vst2::op::kGetProgramName, 0, 0, name, 0.0f);
  FUZZ_CHECK(std::memchr(name, 0, sizeof name) != nullptr);

  // A block of noise on every input: finite outputs, a splitter's adding up.
  constexpr int kChannels = Instance::kMaxChannels;
  static double input[kChannels][64], output[kChannels][64];
  static uint32_t seed = 1;
  for (auto& channel : input) {
    for (double& x : channel) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<double>(static_cast<int32_t>(seed)) / 2147483648.0;
    }
  }
  double* inputs[kChannels] = {input[0], input[1], input[2], input[3]};
  double* outputs[kChannels] = {output[0], output[1], output[2], output[3]};
  e->process_double_replacing(e, inputs, outputs, 64);
  const bool splitter = e->num_outputs == 2 * e->num_inputs;
  for (int k = 0; k < 64; ++k) {
    for (int c = 0; c < e->num_outputs; ++c) FUZZ_CHECK(std::isfinite(output[c][k]));
    for (int c = 0; splitter && c < e->num_inputs; ++c)
      FUZZ_CHECK(std::fabs(output[c][k] + output[c + e->num_inputs][k] - input[c][k]) <= 1e-12);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instance instance;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  // A private copy: the host's buffer is exactly as long as it says.
  std::vector<uint8_t> bytes(data + 1, data + size);
  const bool bank = (mode & 1) != 0;
  const intptr_t answer = instance.Call(vst2::op::kSetChunk, bank ? 0 : 1,
                                        static_cast<intptr_t>(bytes.size()),
                                        bytes.empty() ? nullptr : bytes.data(), 0.0f);
  FUZZ_CHECK(answer == 0 || answer == 1);
  if (mode & 2) {
    std::string text(bytes.begin(), bytes.end());
    instance.Call(vst2::op::kString2Parameter, (mode >> 4) - 4, 0, text.data(), 0.0f);
  }
  CheckStillSane(instance);
  return 0;
}
