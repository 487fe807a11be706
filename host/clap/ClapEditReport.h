#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "host/clap/ClapAbi.h"

namespace plug {

// Carries the editor's edits to the host as output events. The editor (main
// thread) notes gestures and values per parameter, wait-free; the audio thread
// (or the main thread in an inactive flush) turns what is pending into
// gesture-begin, value and gesture-end events. The notes of one parameter fold
// together between two flushes, so the host sees every value the editor left a
// parameter at, inside one begin/end pair, and memory stays bounded however long
// the host waits.
class ClapEditReport {
 public:
  explicit ClapEditReport(int parameters);

  // ---- Main thread ----
  void Begin(int index);
  void Value(int index, double plain);
  void End(int index);
  // True once something waits for the next flush (and clears the mark).
  bool TakeFlushWanted() { return flush_wanted_.exchange(false); }

  // ---- Audio thread, or the main thread while inactive ----
  // Pushes what is pending, at frame `time`. `ids` maps an index to the
  // parameter's stable id. A refused push leaves the rest for the next flush.
  void Flush(const clap::OutputEvents* out, std::uint32_t time, const clap::Id* ids);

 private:
  struct Slot {
    std::atomic<bool> touched{false};     // a gesture began since the last flush
    std::atomic<bool> open{false};        // the editor's gesture is open
    std::atomic<bool> value_dirty{false};
    std::atomic<double> value{0.0};
    bool host_open = false;               // flushing side only: begin sent, end not yet
  };

  int count_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> flush_wanted_{false};
  // Something was noted, or left over, since the last flush.
  std::atomic<bool> noted_{false};
};

}  // namespace plug
