/*
 * Replaces the process's pthread mutex calls with wrappers that forward to the C library and keep
 * figures for one watched address. Watch resets the counters and publishes that address; the audio
 * thread must call MarkAudioThread itself, because the mark is thread-local. Each thread tracks
 * its own nesting depth, so only outermost acquisitions are counted and timed, and StopWatching
 * ends the watch before it reads the totals.
 */
#include "bench/core/LockProbe.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>

namespace probe {
namespace {

using LockFunction = int (*)(pthread_mutex_t*);

// RTLD_NEXT looks past this executable's own definitions; an ordinary lookup could return the
// wrapper again and recurse without end.
LockFunction Next(const char* name) { return reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name)); }

// Resolved on first use: the C library's mutexes are used before this file's
// static initialisers run.
int RealLock(pthread_mutex_t* m) {
  static const LockFunction real = Next("pthread_mutex_lock");
  return real(m);
}
int RealTrylock(pthread_mutex_t* m) {
  static const LockFunction real = Next("pthread_mutex_trylock");
  return real(m);
}
int RealUnlock(pthread_mutex_t* m) {
  static const LockFunction real = Next("pthread_mutex_unlock");
  return real(m);
}

std::atomic<void*> g_watched{nullptr};
std::atomic<int64_t> g_longest_hold{0};
std::atomic<int64_t> g_contended{0};
std::atomic<int64_t> g_audio_acquisitions{0};
std::atomic<int64_t> g_other_acquisitions{0};

thread_local bool t_audio = false;
thread_local int t_depth = 0;  // the watched mutex is re-entrant
thread_local int64_t t_since = 0;

int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool Watched(pthread_mutex_t* m) { return m != nullptr && m == g_watched.load(std::memory_order_relaxed); }

void Acquired() {
  if (t_depth++ != 0) return;
  if (t_audio) {
    g_audio_acquisitions.fetch_add(1, std::memory_order_relaxed);
  } else {
    g_other_acquisitions.fetch_add(1, std::memory_order_relaxed);
    // Read once the mutex is held, so the time spent waiting for it is not part of the hold.
    t_since = Now();
  }
}

}  // namespace

void Watch(void* mutex) {
  g_longest_hold = 0;
  g_contended = 0;
  g_audio_acquisitions = 0;
  g_other_acquisitions = 0;
  g_watched = mutex;
}

void MarkAudioThread() { t_audio = true; }

LockFigures StopWatching() {
  g_watched = nullptr;
  return {g_longest_hold.load(), g_contended.load(), g_audio_acquisitions.load(),
          g_other_acquisitions.load()};
}

}  // namespace probe

using namespace probe;

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  if (!Watched(m)) return RealLock(m);
  // A first attempt that fails is a wait on another thread (the audio thread's
  // own re-entry always succeeds).
  if (RealTrylock(m) != 0) {
    if (t_audio) g_contended.fetch_add(1, std::memory_order_relaxed);
    const int result = RealLock(m);
    if (result != 0) return result;
  }
  Acquired();
  return 0;
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
  const int result = RealTrylock(m);
  if (result == 0 && Watched(m)) Acquired();
  return result;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* m) {
  // The depth test ignores an unlock whose lock came before the watch began. Lock, lock, unlock,
  // unlock runs the depth 1, 2, 1, 0, and the hold is measured at the final 0.
  if (Watched(m) && t_depth > 0 && --t_depth == 0 && !t_audio) {
    const int64_t held = Now() - t_since;
    int64_t longest = g_longest_hold.load(std::memory_order_relaxed);
    // A failed exchange reloads longest, so the loop ends as soon as another thread has stored a
    // larger hold.
    while (held > longest && !g_longest_hold.compare_exchange_weak(longest, held)) {
    }
  }
  return RealUnlock(m);
}
