#pragma once

// Watches one mutex from inside this executable: the C library's lock and unlock
// calls are replaced here (and forwarded), so every acquisition of the watched
// mutex is seen, from any thread.

#include <pthread.h>

#include <cstdint>

namespace probe {

struct LockFigures {
  int64_t longest_hold_ns = 0;    // by a thread other than the audio thread
  int64_t contended_on_audio = 0; // audio-thread acquisitions that found it held
  int64_t acquisitions_on_audio = 0;
  int64_t acquisitions_by_others = 0;
};

// Starts watching `mutex` (counters reset).
void Watch(void* mutex);
// Marks the calling thread as the audio thread.
void MarkAudioThread();
LockFigures StopWatching();

}  // namespace probe
