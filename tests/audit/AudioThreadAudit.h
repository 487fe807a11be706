#pragma once

// The audio-thread audit: while a thread is armed, every allocation, release,
// wait and system call it makes is counted. The test executable replaces the global
// allocation functions and the blocking calls of the C library; the modules,
// loaded with dlopen, resolve those names to the executable's definitions, so
// their calls are counted as well.

#include <cstddef>

namespace audit {

struct Tally {
  long allocations = 0;     // operator new, malloc and friends
  long releases = 0;        // operator delete, free
  long contended_locks = 0; // a mutex already held by another thread
  long waits = 0;           // condition waits, futex waits, joins, sleeps, yields
  // Calls that enter the kernel, or may, to wake or signal another thread:
  // semaphore posts, condition signals and broadcasts, and every syscall() (a
  // futex wake among them). Each is a system call the audio thread can stall in.
  long system_calls = 0;
};

// Arms or disarms counting for the calling thread.
void Arm();
Tally Disarm();
bool Armed();

// Whether the last armed period saw a lock attempt on a held mutex; for the
// cases that check the detector itself.
bool ContentionSeen();

}  // namespace audit
