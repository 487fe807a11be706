#pragma once

// One Brindle instance as a host drives it, behind the same calls for both
// modules, so that every torture case runs through VST2 and VST3 alike.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/torture/Vst2Host.h"
#include "tests/torture/Vst3Host.h"

namespace torture {

enum class Interface { kVst2, kVst3 };

inline const char* InterfaceName(Interface i) { return i == Interface::kVst2 ? "Vst2" : "Vst3"; }

// How a block's samples travel: 64-bit, 32-bit replacing, 32-bit accumulating (VST2 only).
enum class SampleFormat { kDouble, kFloat, kFloatAccumulating };

constexpr int kParameterCount = 8;
constexpr int kPresetCount = 2;

class HostedEffect {
 public:
  virtual ~HostedEffect() = default;
  // A new rate and largest block, with the reset hosts make between rate changes.
  // `doubles` tells a VST3 module the sample size that follows.
  virtual void Setup(double rate, int max_block, bool doubles) = 0;
  // An automation event for the next block (VST3) or now, between blocks (VST2).
  virtual void Automate(int index, double normalized) = 0;
  // A preset switch by the host's own means (program change / the Preset parameter).
  virtual void SelectPreset(int preset) = 0;
  virtual void ProcessDouble(double* input, double* out0, double* out1, int frames) = 0;
  virtual void ProcessFloat(float* input, float* out0, float* out1, int frames,
                            bool accumulate) = 0;
  // The normalised value the host reads back.
  virtual double Normalized(int index) = 0;
  virtual std::vector<uint8_t> SaveState() = 0;
  virtual bool RestoreState(const std::vector<uint8_t>& state) = 0;
  virtual int CurrentPreset() = 0;
  virtual bool SupportsAccumulating() const = 0;
};

class Vst2Effect : public HostedEffect {
 public:
  explicit Vst2Effect(testhost::Vst2Module& module) : in_(module) {}
  void Setup(double rate, int max_block, bool) override {
    in_.Setup(static_cast<float>(rate), max_block);
  }
  void Automate(int index, double normalized) override {
    in_.SetParameter(index, static_cast<float>(normalized));
  }
  void SelectPreset(int preset) override { in_.Call(vst2::op::kSetProgram, 0, preset); }
  void ProcessDouble(double* input, double* out0, double* out1, int frames) override {
    in_.Process64(input, out0, out1, frames);
  }
  void ProcessFloat(float* input, float* out0, float* out1, int frames, bool accumulate) override {
    in_.Process32(input, out0, out1, frames, accumulate);
  }
  double Normalized(int index) override { return in_.GetParameter(index); }
  std::vector<uint8_t> SaveState() override { return in_.GetChunk(/*bank=*/false); }
  bool RestoreState(const std::vector<uint8_t>& state) override {
    return in_.SetChunk(/*bank=*/false, state) == 1;
  }
  int CurrentPreset() override { return static_cast<int>(in_.Call(vst2::op::kGetProgram)); }
  bool SupportsAccumulating() const override { return true; }
  testhost::Vst2Instance& Instance() { return in_; }

 private:
  testhost::Vst2Instance in_;
};

class Vst3Effect : public HostedEffect {
 public:
  explicit Vst3Effect(testhost::Vst3Module& module) : in_(module) {}
  void Setup(double rate, int max_block, bool doubles) override {
    if (!in_.Setup(rate, max_block, doubles)) throw std::runtime_error("setup failed");
  }
  void Automate(int index, double normalized) override {
    // A point late in the block: only the last point counts, at the block start.
    changes_.Add(static_cast<vst3::ParamID>(index), 0, normalized);
  }
  void SelectPreset(int preset) override {
    // trunc(n * count) picks the preset: the middle of its interval.
    changes_.Add(testhost::kPresetParameter, 0, (preset + 0.5) / kPresetCount);
  }
  void ProcessDouble(double* input, double* out0, double* out1, int frames) override {
    if (in_.Process64(input, out0, out1, frames, &changes_) != vst3::kResultOk)
      throw std::runtime_error("process failed");
    changes_.Clear();
  }
  void ProcessFloat(float* input, float* out0, float* out1, int frames, bool) override {
    if (in_.Process32(input, out0, out1, frames, &changes_) != vst3::kResultOk)
      throw std::runtime_error("process failed");
    changes_.Clear();
  }
  double Normalized(int index) override {
    return in_.controller->getParamNormalized(static_cast<vst3::ParamID>(index));
  }
  std::vector<uint8_t> SaveState() override { return in_.GetState(); }
  bool RestoreState(const std::vector<uint8_t>& state) override {
    return in_.SetState(state) == vst3::kResultOk;
  }
  int CurrentPreset() override { return -1; }  // VST3 publishes no current-program query
  bool SupportsAccumulating() const override { return false; }
  testhost::Vst3Instance& Instance() { return in_; }

 private:
  testhost::Vst3Instance in_;
  testhost::ParameterChanges changes_;
};

// The modules, loaded once per process.
testhost::Vst2Module& Vst2();
testhost::Vst3Module& Vst3();

inline std::unique_ptr<HostedEffect> MakeEffect(Interface i) {
  if (i == Interface::kVst2) return std::make_unique<Vst2Effect>(Vst2());
  return std::make_unique<Vst3Effect>(Vst3());
}

}  // namespace torture
