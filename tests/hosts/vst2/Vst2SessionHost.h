#pragma once

// The VST2 test host as a session drives it (the torture suites and the
// audit): effects created through the module's VSTPluginMain, driven through
// the dispatcher and the processing entries, with a host callback that only
// counts (it neither allocates nor locks, so the audio thread may call it).
// The module comes from the VST2 test host (Vst2TestHost.h).

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/vst2/Vst2Abi.h"
#include "tests/hosts/vst2/Vst2TestHost.h"

namespace testhost {

// Counts what the plug-in reports back (editor edits, automation).
inline std::atomic<long>& Vst2HostCalls() {
  static std::atomic<long> calls{0};
  return calls;
}

// A test's own look at host calls (null: none).
using Vst2HostHook = void (*)(int32_t opcode);
inline std::atomic<Vst2HostHook>& Vst2HostHookSlot() {
  static std::atomic<Vst2HostHook> hook{nullptr};
  return hook;
}

// Answers for the instance (its record's host field) where the answer is its own.
inline intptr_t Vst2InstanceAnswer(vst2::EffectRecord* effect, int32_t opcode);

inline intptr_t Vst2HostCallback(vst2::EffectRecord* effect, int32_t opcode, int32_t, intptr_t,
                                 void* ptr, float) {
  Vst2HostCalls().fetch_add(1, std::memory_order_relaxed);
  if (Vst2HostHook hook = Vst2HostHookSlot().load()) hook(opcode);
  switch (opcode) {
    case vst2::host_op::kGetCurrentProcessLevel:
      return Vst2InstanceAnswer(effect, opcode);
    case 1:  // host version
      return 2400;
    case 32:  // vendor string
    case 33:  // product string
      if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), "Brindle test host");
      return 1;
    case 34:  // vendor version
      return 1;
    default:
      return 0;
  }
}

using Vst2Module = vst2test::Vst2Module;

class Vst2Instance {
 public:
  explicit Vst2Instance(Vst2Module& module) : effect(Create(module)) {
    if (effect == nullptr || effect->magic != vst2::kEffectMagic)
      throw std::runtime_error("VSTPluginMain failed");
    effect->user = this;  // the host's field: its answers for this instance
    Call(vst2::op::kOpen);
  }
  ~Vst2Instance() {
    Call(vst2::op::kMainsChanged, 0, 0);
    Call(vst2::op::kClose);
  }
  Vst2Instance(const Vst2Instance&) = delete;
  Vst2Instance& operator=(const Vst2Instance&) = delete;

  intptr_t Call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }

  // Processing off, new rate and block size, processing on: what hosts do on a rate change.
  void Setup(float rate, int32_t block) {
    Call(vst2::op::kMainsChanged, 0, 0);
    Call(vst2::op::kSetSampleRate, 0, 0, nullptr, rate);
    Call(vst2::op::kSetBlockSize, 0, block);
    Call(vst2::op::kMainsChanged, 0, 1);
  }

  // One array per channel, as many as the record says; the entries only read
  // the pointer arrays.
  void Process64(double* const* inputs, double* const* outputs, int32_t frames) {
    effect->process_double_replacing(effect, const_cast<double**>(inputs), const_cast<double**>(outputs),
                                     frames);
  }
  void Process32(float* const* inputs, float* const* outputs, int32_t frames, bool accumulate) {
    (accumulate ? effect->process : effect->process_replacing)(effect, const_cast<float**>(inputs),
                                                               const_cast<float**>(outputs), frames);
  }

  void SetParameter(int32_t index, float value) { effect->set_parameter(effect, index, value); }
  float GetParameter(int32_t index) { return effect->get_parameter(effect, index); }

  std::vector<uint8_t> GetChunk(bool bank) {
    void* data = nullptr;
    const intptr_t size = Call(vst2::op::kGetChunk, bank ? 0 : 1, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
  }
  intptr_t SetChunk(bool bank, std::vector<uint8_t> bytes) {
    return Call(vst2::op::kSetChunk, bank ? 0 : 1, static_cast<intptr_t>(bytes.size()),
                bytes.data());
  }

  vst2::EffectRecord* effect;
  // What the host answers when asked for the process level (op 23): 2, the
  // real-time audio thread, or 4 while it renders offline. Any thread.
  std::atomic<intptr_t> process_level{2};

 private:
  static vst2::EffectRecord* Create(Vst2Module& module) {
    vst2::EntryProc entry = module.Entry();
    if (entry == nullptr) throw std::runtime_error("no VSTPluginMain: " + module.Error());
    return entry(&Vst2HostCallback);
  }
};

inline intptr_t Vst2InstanceAnswer(vst2::EffectRecord* effect, int32_t opcode) {
  // Asked while VSTPluginMain runs, the record is not the host's yet.
  const auto* instance = effect != nullptr ? static_cast<const Vst2Instance*>(effect->user) : nullptr;
  if (instance == nullptr) return 0;
  return opcode == vst2::host_op::kGetCurrentProcessLevel ? instance->process_level.load() : 0;
}

}  // namespace testhost
