#pragma once

// Watches the order of a host's setup, activation and processing calls for the
// diagnostics sink (framework/plug/Diagnostics.h): a setup call while the
// plug-in is active, a processing call while it is not, and a setup or
// activation call during a processing call on another thread are reported as
// host misuse. It changes no answer: the adapters handle every order as before.
// Without BRINDLE_DEBUG=1 it does nothing but one relaxed load per call.
//
// Threads: any (hosts make activation and setup calls on the audio thread too);
// every report is queued the audio thread's way, so `where` must be a literal.

#include <atomic>

#include "framework/plug/Diagnostics.h"

namespace plug {

class HostCallWatch {
 public:
  // Notes a processing call for its scope.
  class Processing {
   public:
    Processing(HostCallWatch& watch, const char* where) noexcept : watch_(watch) {
      enabled_ = diagnostics::Enabled();
      if (!enabled_) return;
      watch_.processing_.fetch_add(1, std::memory_order_acq_rel);
      if (!watch_.active_.load(std::memory_order_acquire)) {
        diagnostics::ReportMisuseFromAudioThread(where, "processing while not active");
      }
    }
    ~Processing() {
      if (enabled_) watch_.processing_.fetch_sub(1, std::memory_order_acq_rel);
    }
    Processing(const Processing&) = delete;
    Processing& operator=(const Processing&) = delete;

   private:
    HostCallWatch& watch_;
    bool enabled_ = false;
  };

  // An activation or deactivation.
  void Activation(const char* where, bool active) noexcept {
    if (!diagnostics::Enabled()) return;
    ReportIfProcessing(where);
    active_.store(active, std::memory_order_release);
  }

  // A call the interface allows only while the plug-in is not active.
  void SetupCall(const char* where) noexcept {
    if (!diagnostics::Enabled()) return;
    ReportIfProcessing(where);
    if (active_.load(std::memory_order_acquire)) {
      diagnostics::ReportMisuseFromAudioThread(where, "setup call while active");
    }
  }

 private:
  void ReportIfProcessing(const char* where) noexcept {
    if (processing_.load(std::memory_order_acquire) > 0) {
      diagnostics::ReportMisuseFromAudioThread(where, "called during a processing call");
    }
  }

  std::atomic<int> processing_{0};
  std::atomic<bool> active_{false};
};

}  // namespace plug
