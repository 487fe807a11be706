#include "host/lv2/Lv2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/plug/IPlugBase.h"

namespace lv2 {

namespace {

// Compares the bits, so 0.0 and -0.0 count as a change.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

Lv2Plugin::Lv2Plugin(const plug::PluginDescription& plugin, double rate, int piece_frames)
    : layout_(plugin),
      core_(plug::CreateEffect(plugin), rate, piece_frames),
      controls_(layout_.ControlCount(), nullptr),
      applied_(layout_.ControlCount(), 0.0f),
      inputs_(static_cast<size_t>(layout_.InputChannelCount()), nullptr),
      outputs_(static_cast<size_t>(layout_.OutputChannelCount()), nullptr),
      input_parts_(inputs_.size(), nullptr),
      output_parts_(outputs_.size(), nullptr),
      meters_(layout_.MeterCount(), nullptr),
      meter_values_(layout_.MeterCount(), 0.0) {
  for (std::uint32_t i = 0; i < layout_.ControlCount(); ++i)
    applied_[i] = static_cast<float>(core_.Plain(static_cast<int>(i)));
}

bool Lv2Plugin::ConnectPort(std::uint32_t port, void* data) {
  if (port < layout_.ControlCount()) {
    controls_[port] = static_cast<const float*>(data);
    return true;
  }
  if (const int meter = layout_.MeterAt(port); meter >= 0) {
    meters_[static_cast<size_t>(meter)] = static_cast<float*>(data);
    return true;
  }
  if (port == layout_.FreeWheelingPort()) {
    free_wheeling_ = static_cast<const float*>(data);
    return true;
  }
  const Lv2PortLayout::AudioPort* audio = layout_.AudioPortAt(port);
  if (audio == nullptr) return false;
  const size_t channel = static_cast<size_t>(audio->channel);
  if (audio->input) {
    inputs_[channel] = static_cast<const float*>(data);
  } else {
    outputs_[channel] = static_cast<float*>(data);
  }
  return true;
}

float Lv2Plugin::ControlValue(std::uint32_t port) const {
  if (port >= layout_.ControlCount()) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(core_.Plain(static_cast<int>(port)));
}

void Lv2Plugin::ApplyControls() {
  for (std::uint32_t i = 0; i < layout_.ControlCount(); ++i) {
    if (controls_[i] == nullptr) continue;
    const float value = *controls_[i];
    // A value that is not finite (a damaged session or preset) is no setting:
    // the parameter keeps the last one.
    if (!std::isfinite(value) || SameBits(value, applied_[i])) continue;
    applied_[i] = value;
    core_.SetPlain(static_cast<int>(i), static_cast<double>(value));
  }
}

void Lv2Plugin::Activate() {
  // As the controls: a host that free-wheels already has the offline table storage
  // made here rather than on the audio thread.
  if (free_wheeling_ != nullptr) core_.SetOfflineProcessing(*free_wheeling_ > 0.5f);
  ApplyControls();
  core_.Start();
  // The meters from their floor, and measured from the first block on.
  WriteMeters();
}

void Lv2Plugin::WriteMeters() {
  if (std::none_of(meters_.begin(), meters_.end(), [](const float* port) { return port != nullptr; })) return;
  core_.ReadMeters(meter_values_.data(), static_cast<int>(meter_values_.size()));
  for (size_t m = 0; m < meters_.size(); ++m) {
    if (meters_[m] != nullptr) *meters_[m] = static_cast<float>(meter_values_[m]);
  }
}

void Lv2Plugin::Deactivate() { core_.Stop(); }

void Lv2Plugin::Run(std::uint32_t frames) {
  // Before the controls: a change that arrives with free-wheeling takes effect at once.
  if (free_wheeling_ != nullptr) core_.SetOfflineProcessing(*free_wheeling_ > 0.5f);
  ApplyControls();
  // Counts beyond int go in parts; the core splits again into its pieces.
  std::copy(inputs_.begin(), inputs_.end(), input_parts_.begin());
  std::copy(outputs_.begin(), outputs_.end(), output_parts_.begin());
  while (frames > 0) {
    const std::uint32_t part = std::min<std::uint32_t>(frames, std::numeric_limits<int>::max());
    core_.Process(input_parts_.data(), output_parts_.data(), static_cast<int>(part));
    for (const float*& input : input_parts_) {
      if (input != nullptr) input += part;
    }
    for (float*& output : output_parts_) {
      if (output != nullptr) output += part;
    }
    frames -= part;
  }
  WriteMeters();
}

void Lv2Plugin::Silence(std::uint32_t frames) {
  for (float* output : outputs_) {
    if (output != nullptr) std::fill_n(output, frames, 0.0f);
  }
}

}  // namespace lv2
