#pragma once

// The VST3 test host behind the format-neutral HostedEffect.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/vst3/Vst3SessionHost.h"

namespace torture {

// One instance of the plug-in's class, its buses as the description has them;
// parameters addressed by their published IDs.
class Vst3Effect : public HostedEffect {
 public:
  Vst3Effect(testhost::Vst3Module& module, const plug::PluginDescription& plugin)
      : HostedEffect(plugin), in_(module, plugin) {}
  void Setup(double rate, int max_block, bool doubles) override {
    if (!in_.Setup(rate, max_block, doubles)) throw std::runtime_error("setup failed");
  }
  void Automate(int index, double normalized) override {
    // A point late in the block: only the last point counts, at the block start.
    changes_.Add(Id(index), 0, normalized);
  }
  bool SetOffline(bool offline) override {
    in_.SetProcessMode(offline ? vst3::kOffline : vst3::kRealtime);
    return true;
  }
  void SelectPreset(int preset) override {
    // trunc(n * count) picks the preset: the middle of its interval.
    changes_.Add(testhost::kPresetParameter, 0, (preset + 0.5) / PresetCount());
  }
  void ProcessDouble(double* const* inputs, double* const* outputs, int frames) override {
    if (in_.ProcessChannels64(inputs, outputs, frames, &changes_) != vst3::kResultOk)
      throw std::runtime_error("process failed");
    changes_.Clear();
  }
  void ProcessFloat(float* const* inputs, float* const* outputs, int frames, bool) override {
    if (in_.ProcessChannels32(inputs, outputs, frames, &changes_) != vst3::kResultOk)
      throw std::runtime_error("process failed");
    changes_.Clear();
  }
  double Normalized(int index) override {
    return in_.controller->getParamNormalized(Id(index));
  }
  std::vector<uint8_t> SaveState() override { return in_.GetState(); }
  bool RestoreState(const std::vector<uint8_t>& state) override {
    return in_.SetState(state) == vst3::kResultOk;
  }
  int CurrentPreset() override { return -1; }  // VST3 publishes no current-program query
  bool SupportsAccumulating() const override { return false; }
  bool SetBypassed(bool bypassed) override {
    changes_.Add(testhost::kBypassParameter, 0, bypassed ? 1.0 : 0.0);
    return true;
  }
  size_t StateHeaderBytes() const override { return 0; }
  bool OpenEditor(std::uintptr_t parent) override {
    CloseEditor();
    if (!Plugin().has_editor) return false;
    view_ = in_.controller->createView("editor");
    if (view_ == nullptr) return false;
    if (view_->setFrame(&frame_) != vst3::kResultOk ||
        view_->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") != vst3::kResultOk) {
      CloseEditor();
      return false;
    }
    attached_ = true;
    return true;
  }
  void IdleEditor() override { frame_.RunOnce(); }
  void CloseEditor() override {
    if (view_ == nullptr) return;
    if (attached_) view_->removed();
    view_->setFrame(nullptr);
    view_->release();
    view_ = nullptr;
    attached_ = false;
  }
  ~Vst3Effect() override { CloseEditor(); }
  testhost::Vst3Instance& Instance() { return in_; }

 private:
  vst3::ParamID Id(int index) const { return Plugin().parameters[index].id; }

  testhost::Vst3Instance in_;
  testhost::ParameterChanges changes_;
  testhost::EditorFrame frame_;
  vst3::IPlugView* view_ = nullptr;
  bool attached_ = false;
};

// The module, loaded once per process.
testhost::Vst3Module& Vst3();

}  // namespace torture
