#pragma once

// The VST2 test host behind the format-neutral HostedEffect.

#include <cstdint>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/vst2/Vst2SessionHost.h"

namespace torture {

// Until the VST2 test host runs every binary's channels: the mono splitter's.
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
  void ProcessDouble(double* const* inputs, double* const* outputs, int frames) override {
    in_.Process64(inputs[0], outputs[0], outputs[1], frames);
  }
  void ProcessFloat(float* const* inputs, float* const* outputs, int frames,
                    bool accumulate) override {
    in_.Process32(inputs[0], outputs[0], outputs[1], frames, accumulate);
  }
  double Normalized(int index) override { return in_.GetParameter(index); }
  std::vector<uint8_t> SaveState() override { return in_.GetChunk(/*bank=*/false); }
  bool RestoreState(const std::vector<uint8_t>& state) override {
    return in_.SetChunk(/*bank=*/false, state) == 1;
  }
  int CurrentPreset() override { return static_cast<int>(in_.Call(vst2::op::kGetProgram)); }
  bool SupportsAccumulating() const override { return true; }
  size_t StateHeaderBytes() const override { return 8; }  // the program chunk's header
  testhost::Vst2Instance& Instance() { return in_; }

 private:
  testhost::Vst2Instance in_;
};

// The module, loaded once per process.
testhost::Vst2Module& Vst2();

}  // namespace torture
