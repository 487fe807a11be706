#pragma once

#include <cstdint>
#include <memory>

#include "framework/plug/HostCallWatch.h"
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

  // Instantiation thread. Runs the effect without its editor: the UI binary shows that.
  explicit Lv2Plugin(double rate);

  // Audio thread (also before activation): stores the pointer only; false for
  // a port the plug-in does not have.
  bool ConnectPort(std::uint32_t port, void* data);
  // Instantiation thread: takes the control values connected so far, restarts the
  // effect's histories and finishes its background work, so the first block
  // already runs with the host's values.
  void Activate();
  // Instantiation thread.
  void Deactivate();
  // Audio thread: applies changed control values (clamped; not-a-number keeps the
  // last value), then processes. Reads each input sample before writing an output,
  // so `in` may share a buffer with either output. No allocation, no blocking.
  void Run(std::uint32_t frames);
  // Audio thread, after a failed run: zeros in both connected outputs.
  void Silence(std::uint32_t frames);
  // The order of the host's calls, for the diagnostics.
  plug::HostCallWatch& Watch() { return watch_; }

 private:
  void ApplyControls();

  Lv2Core core_;
  const float* controls_[kControlPortCount] = {};
  float applied_[kControlPortCount] = {};
  const float* input_ = nullptr;
  float* transient_ = nullptr;
  float* sustain_ = nullptr;
  plug::HostCallWatch watch_;
};

}  // namespace lv2
