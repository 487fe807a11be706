/*
 * Runs one LV2 instance of the effect. The host's port pointers are stored as they come, and both
 * Activate and Run first hand changed control values to the core, so the core starts and processes
 * with what the host last wrote. Unconnected ports stay null: control ports are skipped, audio
 * ports go to the core as null.
 */
#include "host/lv2/Lv2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "effect/Brindle.h"

namespace lv2 {

namespace {

// Compares the bits, so 0.0 and -0.0 count as a change.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

Lv2Plugin::Lv2Plugin(double rate) : core_(std::make_unique<Brindle>(), rate, kMaxPiece) {
  // Starting from the core's own values, a control that already matches causes no SetPlain.
  for (std::uint32_t i = 0; i < kControlPortCount; ++i)
    applied_[i] = static_cast<float>(core_.Plain(static_cast<int>(i)));
}

bool Lv2Plugin::ConnectPort(std::uint32_t port, void* data) {
  if (port < kControlPortCount) {
    controls_[port] = static_cast<const float*>(data);
  } else if (port == kInputPort) {
    input_ = static_cast<const float*>(data);
  } else if (port == kTransientPort) {
    transient_ = static_cast<float*>(data);
  } else if (port == kSustainPort) {
    sustain_ = static_cast<float*>(data);
  } else {
    return false;
  }
  return true;
}

void Lv2Plugin::ApplyControls() {
  for (std::uint32_t i = 0; i < kControlPortCount; ++i) {
    if (controls_[i] == nullptr) continue;
    const float value = *controls_[i];
    if (std::isnan(value) || SameBits(value, applied_[i])) continue;
    // Keeps the host's raw value, not the clamped one: a control held out of range is then sent
    // once, not on every block.
    applied_[i] = value;
    core_.SetPlain(static_cast<int>(i), static_cast<double>(value));
  }
}

void Lv2Plugin::Activate() {
  ApplyControls();
  core_.Start();
}

void Lv2Plugin::Deactivate() { core_.Stop(); }

void Lv2Plugin::Run(std::uint32_t frames) {
  ApplyControls();
  // Counts beyond int go in parts; the core splits again into its pieces.
  const float* input = input_;
  // Copies advance through the block; the members keep its start, which Silence needs if
  // processing fails.
  float* transient = transient_;
  float* sustain = sustain_;
  while (frames > 0) {
    const std::uint32_t part = std::min<std::uint32_t>(frames, std::numeric_limits<int>::max());
    core_.Process(input, transient, sustain, static_cast<int>(part));
    if (input != nullptr) input += part;
    if (transient != nullptr) transient += part;
    if (sustain != nullptr) sustain += part;
    frames -= part;
  }
}

void Lv2Plugin::Silence(std::uint32_t frames) {
  if (transient_ != nullptr) std::fill_n(transient_, frames, 0.0f);
  if (sustain_ != nullptr) std::fill_n(sustain_, frames, 0.0f);
}

}  // namespace lv2
