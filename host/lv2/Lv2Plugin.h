#pragma once

#include <cstdint>
#include <memory>

#include "host/lv2/Lv2Core.h"
#include "host/lv2/Lv2Identity.h"

namespace lv2 {

// One LV2 instance: the port pointers the host connects and the core they
// drive. The LV2 descriptor's functions (Lv2Entry.cpp) forward here; nothing
// here throws into the host.
class Lv2Plugin {
 public:
  // Pieces the core processes at once; longer blocks are split, any length works.
  static constexpr int kMaxPiece = 4096;

  // Instantiation thread.
  explicit Lv2Plugin(double rate);

  // Audio thread (also before activation): stores the pointer only.
  void ConnectPort(std::uint32_t port, void* data);
  // Instantiation thread: takes the control values connected so far, restarts the
  // effect's histories and finishes its background work, so the first block
  // already runs with the host's values.
  void Activate();
  // Audio thread: applies changed control values (clamped; not-a-number keeps the
  // last value), then processes. Reads each input sample before writing an output,
  // so `in` may share a buffer with either output. No allocation, no blocking.
  void Run(std::uint32_t frames);

 private:
  void ApplyControls();

  Lv2Core core_;
  const float* controls_[kControlPortCount] = {};
  float applied_[kControlPortCount] = {};
  const float* input_ = nullptr;
  float* transient_ = nullptr;
  float* sustain_ = nullptr;
};

}  // namespace lv2
