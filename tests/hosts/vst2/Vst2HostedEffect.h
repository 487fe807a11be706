#pragma once

// The VST2 test host behind the format-neutral HostedEffect: any plug-in of the
// module, through the VST2 binary that carries it (one plug-in per binary).

#include <cstdint>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/vst2/Vst2SessionHost.h"

namespace torture {

class Vst2Effect : public HostedEffect {
 public:
  Vst2Effect(testhost::Vst2Module& module, const plug::PluginDescription& plugin)
      : HostedEffect(plugin), in_(module) {}
  void Setup(double rate, int max_block, bool) override {
    in_.Setup(static_cast<float>(rate), max_block);
  }
  void Automate(int index, double normalized) override {
    in_.SetParameter(index, static_cast<float>(normalized));
  }
  void SelectPreset(int preset) override { in_.Call(vst2::op::kSetProgram, 0, preset); }
  bool SetOffline(bool offline) override {
    in_.process_level.store(offline ? vst2::process_level::kOffline : 2);
    return true;
  }
  void ProcessDouble(double* const* inputs, double* const* outputs, int frames) override {
    in_.Process64(inputs, outputs, frames);
  }
  void ProcessFloat(float* const* inputs, float* const* outputs, int frames,
                    bool accumulate) override {
    in_.Process32(inputs, outputs, frames, accumulate);
  }
  double Normalized(int index) override { return in_.GetParameter(index); }
  std::vector<uint8_t> SaveState() override { return in_.GetChunk(/*bank=*/false); }
  bool RestoreState(const std::vector<uint8_t>& state) override {
    return in_.SetChunk(/*bank=*/false, state) == 1;
  }
  int CurrentPreset() override { return static_cast<int>(in_.Call(vst2::op::kGetProgram)); }
  bool SupportsAccumulating() const override { return true; }
  // The program chunk: the full state's header and the parameter block, or one
  // codec state (host/vst2/Vst2Programs.h).
  size_t StateHeaderBytes() const override { return StateIsCodec() ? 0 : 8; }
  bool OpenEditor(std::uintptr_t parent) override {
    return Plugin().has_editor && in_.Call(vst2::op::kEditOpen, 0, 0, reinterpret_cast<void*>(parent)) == 1;
  }
  void IdleEditor() override { in_.Call(vst2::op::kEditIdle); }
  void CloseEditor() override { in_.Call(vst2::op::kEditClose); }
  testhost::Vst2Instance& Instance() { return in_; }

 private:
  testhost::Vst2Instance in_;
};

// The module of the binary that carries `plugin`, loaded once per process.
testhost::Vst2Module& Vst2(const plug::PluginDescription& plugin);

}  // namespace torture
