#pragma once

// The CLAP test host behind the format-neutral HostedEffect. CLAP speaks plain
// values: the cases' normalised values map linearly onto each parameter's range,
// as events for the next block. CLAP has no presets of its own (hosts keep
// presets as saved states): a preset switch changes nothing.

#include <cfloat>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace torture {

class ClapEffect : public HostedEffect {
 public:
  explicit ClapEffect(testhost::ClapModule& module) : in_(module), infos_(in_.Infos()) {}
  void Setup(double rate, int max_block, bool) override {
    if (!in_.Activate(rate, 1, static_cast<std::uint32_t>(max_block))) {
      throw std::runtime_error("activate refused");
    }
  }
  void Automate(int index, double normalized) override {
    const clap::ParamInfo& info = infos_.at(static_cast<std::size_t>(index));
    events_.ParamValue(info.id, info.min_value + normalized * (info.max_value - info.min_value));
  }
  void SelectPreset(int) override {}
  void ProcessDouble(double* input, double* out0, double* out1, int frames) override {
    Check(in_.Process(input, out0, out1, static_cast<std::uint32_t>(frames), &events_));
  }
  void ProcessFloat(float* input, float* out0, float* out1, int frames, bool) override {
    Check(in_.Process(input, out0, out1, static_cast<std::uint32_t>(frames), &events_));
  }
  double Normalized(int index) override {
    const clap::ParamInfo& info = infos_.at(static_cast<std::size_t>(index));
    return (in_.Value(info.id) - info.min_value) / (info.max_value - info.min_value);
  }
  std::vector<uint8_t> SaveState() override { return in_.SaveState(); }
  bool RestoreState(const std::vector<uint8_t>& state) override { return in_.LoadState(state); }
  int CurrentPreset() override { return -1; }
  bool SupportsAccumulating() const override { return false; }
  size_t StateHeaderBytes() const override { return 0; }
  testhost::ClapInstance& Instance() { return in_; }

 private:
  void Check(std::int32_t status) {
    events_.Clear();
    if (status != clap::status::kContinue) throw std::runtime_error("process failed");
  }
  testhost::ClapInstance in_;
  std::vector<clap::ParamInfo> infos_;
  testhost::EventList events_;
};

// The module, loaded once per process.
testhost::ClapModule& Clap();

}  // namespace torture
