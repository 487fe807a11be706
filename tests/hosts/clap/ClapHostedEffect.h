#pragma once

// The CLAP test host behind the format-neutral HostedEffect. CLAP speaks plain
// values: the cases' normalised values become plain ones through the effect's
// own mapping (its parameter table, mapped by the framework's parameter), so a
// case sets the same values through every format; they go as events for the next
// block. A preset switch loads the factory preset the host's indexer found at
// that place (ClapPresetCrawl.h), by its load key.

#include <cfloat>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/plug/PlugParameter.h"
#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/clap/ClapPresetCrawl.h"
#include "tests/hosts/clap/ClapTestHost.h"

namespace torture {

// Any plug-in of the module, by its CLAP id; its channels travel one buffer per port.
class ClapEffect : public HostedEffect {
 public:
  ClapEffect(testhost::ClapModule& module, const plug::PluginDescription& plugin)
      : HostedEffect(plugin),
        in_(module, plugin.identity.clap_id),
        infos_(in_.Infos()),
        preset_keys_(testhost::LoadKeysOf(module, plugin.identity.clap_id)),
        mappings_(ParameterCount()) {
    for (int i = 0; i < ParameterCount(); ++i) {
      const plug::ParameterDescription& p = plugin.parameters[i];
      if (p.IsChoice()) {
        mappings_[i].DefineInt(p.name, static_cast<int>(p.default_value), static_cast<int>(p.minimum),
                               static_cast<int>(p.maximum), p.unit);
      } else {
        mappings_[i].DefineDouble(p.name, p.default_value, p.minimum, p.maximum, p.step, p.unit);
        if (p.shape_exponent != 1.0) mappings_[i].SetShapeExponent(p.shape_exponent);
      }
    }
  }
  void Setup(double rate, int max_block, bool) override {
    if (!in_.Activate(rate, 1, static_cast<std::uint32_t>(max_block))) {
      throw std::runtime_error("activate refused");
    }
  }
  void Automate(int index, double normalized) override {
    const clap::ParamInfo& info = infos_.at(static_cast<std::size_t>(index));
    // Out-of-range and non-numbers go as they come: the module must cope.
    const bool usable = normalized >= 0.0 && normalized <= 1.0;
    events_.ParamValue(info.id, usable ? mappings_.at(index).NormalizedToPlain(normalized)
                                       : info.min_value + normalized * (info.max_value - info.min_value));
  }
  void SelectPreset(int preset) override {
    if (!in_.LoadPreset(preset_keys_.at(static_cast<std::size_t>(preset)).c_str())) {
      throw std::runtime_error("preset load refused");
    }
  }
  bool SetOffline(bool offline) override {
    const auto* render = in_.Ext<clap::PluginRender>(clap::kRenderExtension);
    return render != nullptr &&
           render->set(in_.Plugin(), offline ? clap::render_mode::kOffline : clap::render_mode::kRealtime);
  }
  void ProcessDouble(double* const* inputs, double* const* outputs, int frames) override {
    Check(in_.Process(inputs, outputs, static_cast<std::uint32_t>(frames), &events_));
  }
  void ProcessFloat(float* const* inputs, float* const* outputs, int frames, bool) override {
    Check(in_.Process(inputs, outputs, static_cast<std::uint32_t>(frames), &events_));
  }
  double Normalized(int index) override {
    const clap::ParamInfo& info = infos_.at(static_cast<std::size_t>(index));
    return mappings_.at(index).PlainToNormalized(in_.Value(info.id));
  }
  std::vector<uint8_t> SaveState() override { return in_.SaveState(); }
  bool RestoreState(const std::vector<uint8_t>& state) override { return in_.LoadState(state); }
  int CurrentPreset() override { return -1; }  // CLAP has no query of the current preset
  bool SupportsAccumulating() const override { return false; }
  bool SetBypassed(bool bypassed) override {
    events_.ParamValue(testhost::kBypassParamId, bypassed ? 1.0 : 0.0);
    return true;
  }
  size_t StateHeaderBytes() const override { return 0; }
  bool OpenEditor(std::uintptr_t parent) override { return Plugin().has_editor && in_.OpenEditor(parent); }
  void IdleEditor() override { in_.RunEditorLoopOnce(); }
  void CloseEditor() override { in_.CloseEditor(); }
  testhost::ClapInstance& Instance() { return in_; }

 private:
  void Check(std::int32_t status) {
    events_.Clear();
    if (status != clap::status::kContinue) throw std::runtime_error("process failed");
  }
  testhost::ClapInstance in_;
  std::vector<clap::ParamInfo> infos_;
  std::vector<std::string> preset_keys_;
  std::vector<plug::PlugParameter> mappings_;
  testhost::EventList events_;
};

// The module, loaded once per process.
testhost::ClapModule& Clap();

}  // namespace torture
