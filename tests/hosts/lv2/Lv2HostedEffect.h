#pragma once

// The LV2 test host behind the format-neutral HostedEffect, for any plug-in of
// the bundle (found by its description's URI). LV2 hosts speak plain port
// values: a normalised value becomes the plain value the effect's own taper
// gives it (values outside [0, 1] land outside the port's range, a value that is
// not a number is written as it is: the plug-in must cope); the value read back
// is the one the plug-in takes from the port (clamped; a value that is not
// finite leaves the previous one). The state is the control ports' values as doubles in port
// order, as hosts save them. 64-bit blocks travel as 32-bit samples (LV2 has no
// other), through buffers made at Setup, in parts of at most their length.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/lv2/Lv2TestHost.h"

namespace torture {

class Lv2Effect : public HostedEffect {
 public:
  Lv2Effect(lv2test::Lv2World& world, const plug::PluginDescription& plugin)
      : HostedEffect(plugin),
        world_(world),
        info_(world.Find(plugin.identity.lv2_uri)),
        taken_(static_cast<size_t>(ParameterCount())) {
    if (info_ == nullptr || info_->descriptor == nullptr)
      throw std::runtime_error(std::string("Brindle.lv2 does not offer ") + plugin.identity.lv2_uri +
                               ": " + world_.Error());
    if (info_->controls.size() != static_cast<size_t>(ParameterCount()) ||
        info_->audio_inputs.size() != static_cast<size_t>(Inputs()) ||
        info_->audio_outputs.size() != static_cast<size_t>(Outputs()))
      throw std::runtime_error(std::string("ports that are not the description's: ") + info_->uri);
    for (int i = 0; i < ParameterCount(); ++i) taken_[i] = Parameter(i).default_value;
    // The presets' values, read once: a host applies them from its own memory.
    lv2test::Lv2Instance reader(*info_, 48000, world_);
    if (!reader.Valid()) throw std::runtime_error("Brindle.lv2 did not instantiate " + info_->uri);
    for (const auto& preset : reader.Presets()) {
      if (!reader.ApplyPreset(preset.first)) continue;
      std::vector<float> values(static_cast<size_t>(ParameterCount()));
      for (int i = 0; i < ParameterCount(); ++i) values[i] = reader.Control(i);
      presets_.push_back(values);
    }
    Setup(44100, 1024, false);
  }

  // A new instance at the rate (LV2 fixes the rate at instantiation); the port
  // values are carried over as a host carries them.
  void Setup(double rate, int max_block, bool) override {
    instance_.reset();
    instance_ = std::make_unique<lv2test::Lv2Instance>(*info_, rate, lv2test::BlockAnnouncement{}, world_,
                                                       connect_meters_);
    if (!instance_->Valid()) throw std::runtime_error("Brindle.lv2 did not instantiate " + info_->uri);
    instance_->Deactivate();
    for (int i = 0; i < ParameterCount(); ++i) instance_->SetControl(i, Port(i));
    instance_->SetFreeWheeling(offline_);
    instance_->Activate();
    const size_t frames = static_cast<size_t>(std::max(max_block, kMinimumBuffer));
    in_.assign(static_cast<size_t>(Inputs()), std::vector<float>(frames, 0.0f));
    out_.assign(static_cast<size_t>(Outputs()), std::vector<float>(frames, 0.0f));
    in_pointers_.clear();
    out_pointers_.clear();
    for (auto& channel : in_) in_pointers_.push_back(channel.data());
    for (auto& channel : out_) out_pointers_.push_back(channel.data());
  }
  // From the next Setup on, instances with the meter ports unconnected (they are
  // optional): the effect then measures no meters, as the other formats' modules
  // without an editor.
  void LeaveMetersUnconnected() { connect_meters_ = false; }
  void Automate(int index, double normalized) override {
    if (index < 0 || index >= ParameterCount()) return;
    const plug::ParameterDescription& p = Parameter(index);
    const double span = p.maximum - p.minimum;
    const double shaped = normalized > 0.0 && normalized <= 1.0 ? std::pow(normalized, p.shape_exponent)
                                                                : normalized;
    const float port = static_cast<float>(p.minimum + span * shaped);
    instance_->SetControl(index, port);
    if (std::isfinite(port)) taken_[index] = std::clamp<double>(port, p.minimum, p.maximum);
  }
  bool SetOffline(bool offline) override {
    offline_ = offline;
    if (instance_) instance_->SetFreeWheeling(offline);
    return info_->free_wheeling != lv2test::Lv2PluginInfo::kNoPort;
  }
  void SelectPreset(int preset) override {
    if (preset < 0 || preset >= static_cast<int>(presets_.size())) return;
    for (int i = 0; i < ParameterCount(); ++i) {
      instance_->SetControl(i, presets_[preset][i]);
      taken_[i] = presets_[preset][i];
    }
  }
  void ProcessDouble(double* const* inputs, double* const* outputs, int frames) override {
    const size_t room = in_.empty() ? out_[0].size() : in_[0].size();
    for (int done = 0; done < frames;) {
      const int part = std::min(frames - done, static_cast<int>(room));
      // Every input is read before an output is written: they may share arrays.
      for (size_t c = 0; c < in_.size(); ++c) {
        for (int k = 0; k < part; ++k) in_[c][k] = static_cast<float>(inputs[c][done + k]);
      }
      instance_->Run(in_pointers_.data(), out_pointers_.data(), static_cast<uint32_t>(part));
      for (size_t c = 0; c < out_.size(); ++c) {
        for (int k = 0; k < part; ++k) outputs[c][done + k] = out_[c][k];
      }
      done += part;
    }
  }
  void ProcessFloat(float* const* inputs, float* const* outputs, int frames, bool) override {
    if (frames > 0) instance_->Run(inputs, outputs, static_cast<uint32_t>(frames));
  }
  double Normalized(int index) override {
    if (index < 0 || index >= ParameterCount()) return 0.0;
    const plug::ParameterDescription& p = Parameter(index);
    const double linear = (taken_[index] - p.minimum) / (p.maximum - p.minimum);
    return std::pow(std::clamp(linear, 0.0, 1.0), 1.0 / p.shape_exponent);
  }
  std::vector<uint8_t> SaveState() override {
    std::vector<uint8_t> state(sizeof(double) * taken_.size());
    std::memcpy(state.data(), taken_.data(), state.size());
    return state;
  }
  bool RestoreState(const std::vector<uint8_t>& state) override {
    if (state.size() != sizeof(double) * taken_.size()) return false;
    std::vector<double> values(taken_.size());
    std::memcpy(values.data(), state.data(), state.size());
    for (int i = 0; i < ParameterCount(); ++i) {
      const plug::ParameterDescription& p = Parameter(i);
      if (!std::isfinite(values[i])) continue;
      taken_[i] = std::clamp(values[i], p.minimum, p.maximum);
      instance_->SetControl(i, Port(i));
    }
    return true;
  }
  int CurrentPreset() override { return -1; }  // presets are the host's menu in LV2
  bool SupportsAccumulating() const override { return false; }
  bool CarriesDoubles() const override { return false; }
  size_t StateHeaderBytes() const override { return 0; }
  // The port values, as hosts save them, whatever the plug-in's own layout.
  bool StateIsCodec() const override { return false; }
  lv2test::Lv2Instance& Instance() { return *instance_; }

 private:
  // Blocks longer than announced still fit a few parts.
  static constexpr int kMinimumBuffer = 4096;
  // The port value that makes the plug-in take `taken_[index]` again: a value the
  // plug-in clamped to a bound that no float holds exactly (0.1) is written just
  // beyond that bound, so that the plug-in clamps to it once more.
  float Port(int index) const {
    const plug::ParameterDescription& p = Parameter(index);
    float port = static_cast<float>(taken_[index]);
    if (taken_[index] <= p.minimum && port > p.minimum) port = std::nextafter(port, -INFINITY);
    if (taken_[index] >= p.maximum && port < p.maximum) port = std::nextafter(port, INFINITY);
    return port;
  }

  const plug::ParameterDescription& Parameter(int index) const { return Plugin().parameters[index]; }

  lv2test::Lv2World& world_;
  const lv2test::Lv2PluginInfo* info_;
  std::unique_ptr<lv2test::Lv2Instance> instance_;
  std::vector<double> taken_;
  bool connect_meters_ = true;
  bool offline_ = false;  // the free-wheeling port's value, carried over to new instances
  std::vector<std::vector<float>> presets_;
  std::vector<std::vector<float>> in_, out_;
  std::vector<float*> in_pointers_, out_pointers_;
};

// The built bundle, read once per process.
lv2test::Lv2World& Lv2();

}  // namespace torture
