/*
 * Defines the C library's allocation, locking, waiting and waking functions, and the global
 * operators new and delete, so that each call is noted before the real work is done. A wrapper
 * bumps a counter only if the calling thread is armed, then hands on: memory requests go straight
 * to glibc's __libc_ functions, the others through pointers that Real looks up at start-up. Arm
 * clears the thread's tally and starts counting; Disarm stops it and returns the result. Counters
 * are per thread, while the contention flag is shared by the whole process.
 */
#include "tests/audit/AudioThreadAudit.h"

#include <dlfcn.h>
#include <errno.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <execinfo.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <new>

extern "C" {
// glibc's own allocator under its internal names. Reaching it by direct linkage keeps dlsym out of
// malloc, since dlsym may itself allocate and come back in here.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace audit {
namespace {

thread_local bool t_armed = false;
// Thread-local, so the counters need no atomics and an unarmed thread's calls never show up in an
// armed thread's result.
thread_local Tally t_tally;
// Atomic and process-wide because a thread other than the armed one reads it, even while the armed
// one is still blocked.
std::atomic<bool> g_contention_seen{false};

// BRINDLE_AUDIT_TRACE=1 prints where each counted allocation came from.
const bool g_trace = [] {
  void* frames[4];
  backtrace(frames, 4);  // loads the unwinder now, not on an armed thread
  const char* trace = std::getenv("BRINDLE_AUDIT_TRACE");
  return trace != nullptr && trace[0] == '1';
}();

void Trace() {
  if (!g_trace) return;
  // Counting is off while the trace is printed, so that nothing the printing does is counted or
  // traced in turn. Callers have already found the thread armed, which is why setting the flag
  // back to true below is right.
  t_armed = false;
  void* frames[24];
  const int n = backtrace(frames, 24);
  // 32 is the length of the text with its newline; change both together.
  write(2, "-- counted on the audio thread:\n", 32);
  // Writes straight to the descriptor, where backtrace_symbols would allocate its result.
  backtrace_symbols_fd(frames, n, 2);
  t_armed = true;
}

inline void CountAllocation() {
  if (t_armed) {
    ++t_tally.allocations;
    Trace();
  }
}
inline void CountRelease(void* p) {
  // Freeing null does nothing, so it is not counted.
  if (t_armed && p != nullptr) ++t_tally.releases;
}
inline void CountWait() {
  if (t_armed) ++t_tally.waits;
}
inline void CountSystemCall() {
  if (t_armed) {
    ++t_tally.system_calls;
    Trace();
  }
}

template <typename F>
F Next(const char* name) {
  // RTLD_NEXT searches the objects after this one, which finds the C library's function; a default
  // lookup could find the wrapper here and recurse without end.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using MutexLock = int (*)(pthread_mutex_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using Join = int (*)(pthread_t, void**);
using SemWait = int (*)(sem_t*);
using SemPost = int (*)(sem_t*);
using CondSignal = int (*)(pthread_cond_t*);
using Sleep = int (*)(const struct timespec*, struct timespec*);
using ClockSleep = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
using Yield = int (*)();
using Syscall = long (*)(long, long, long, long, long, long, long);

// Looked up once, before any thread is armed.
struct Real {
  Real()
      : mutex_lock(Next<MutexLock>("pthread_mutex_lock")),
        mutex_trylock(Next<MutexLock>("pthread_mutex_trylock")),
        cond_wait(Next<CondWait>("pthread_cond_wait")),
        cond_timedwait(Next<CondTimedWait>("pthread_cond_timedwait")),
        join(Next<Join>("pthread_join")),
        sem_wait(Next<SemWait>("sem_wait")),
        sem_post(Next<SemPost>("sem_post")),
        cond_signal(Next<CondSignal>("pthread_cond_signal")),
        cond_broadcast(Next<CondSignal>("pthread_cond_broadcast")),
        nanosleep(Next<Sleep>("nanosleep")),
        clock_nanosleep(Next<ClockSleep>("clock_nanosleep")),
        sched_yield(Next<Yield>("sched_yield")),
        syscall(Next<Syscall>("syscall")) {}
  // The trylock pointer serves the armed path of pthread_mutex_lock. pthread_mutex_trylock itself
  // is not replaced, so a caller's own try is not counted.
  MutexLock mutex_lock, mutex_trylock;
  CondWait cond_wait;
  CondTimedWait cond_timedwait;
  Join join;
  SemWait sem_wait;
  SemPost sem_post;
  CondSignal cond_signal, cond_broadcast;
  Sleep nanosleep;
  ClockSleep clock_nanosleep;
  Yield sched_yield;
  Syscall syscall;
};

// A function-local static, so a wrapper called before this file's globals are initialised still
// finds the pointers filled in.
Real& real() {
  static Real r;
  return r;
}
// Here for its initialiser, which forces the lookup at start-up instead of in the first wrapped
// call.
const Real& g_real_at_start = real();

}  // namespace

// Also clears the shared contention flag, so arming a second thread wipes what the first one had
// seen.
void Arm() {
  t_tally = Tally{};
  g_contention_seen.store(false);
  t_armed = true;
}

Tally Disarm() {
  t_armed = false;
  return t_tally;
}

bool Armed() { return t_armed; }
bool ContentionSeen() { return g_contention_seen.load(); }

}  // namespace audit

using audit::CountAllocation;
using audit::CountRelease;
using audit::CountSystemCall;
using audit::CountWait;
using audit::real;

// ---- Allocation ----

extern "C" void* malloc(size_t size) {
  CountAllocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
  CountAllocation();
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
  // Counts as one allocation whatever happens to the old block; a move adds no release.
  CountAllocation();
  return __libc_realloc(p, size);
}
extern "C" void free(void* p) {
  CountRelease(p);
  __libc_free(p);
}
extern "C" void* memalign(size_t alignment, size_t size) {
  CountAllocation();
  return __libc_memalign(alignment, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
  CountAllocation();
  return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
  CountAllocation();
  void* p = __libc_memalign(alignment, size);
  // The error is returned, as POSIX asks, and *out is left untouched.
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

namespace {
// Calls __libc_malloc and not malloc, so one new counts once: a new int and its delete give 1
// allocation and 1 release. A size of 0 becomes 1, leaving null to mean failure alone.
void* NewOrThrow(size_t size) {
  CountAllocation();
  void* p = __libc_malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* AlignedNewOrThrow(size_t size, std::align_val_t alignment) {
  CountAllocation();
  void* p = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t size) { return NewOrThrow(size); }
void* operator new[](size_t size) { return NewOrThrow(size); }
// The nothrow forms answer null on failure, so they bypass NewOrThrow and must count for
// themselves.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(size_t size, std::align_val_t a) { return AlignedNewOrThrow(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return AlignedNewOrThrow(size, a); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_memalign(static_cast<size_t>(a), size == 0 ? 1 : size);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  CountAllocation();
  return __libc_memalign(static_cast<size_t>(a), size == 0 ? 1 : size);
}
// Every delete form ends in __libc_free, which takes blocks from both __libc_malloc and
// __libc_memalign; size and alignment are therefore ignored.
void operator delete(void* p) noexcept { CountRelease(p); __libc_free(p); }
void operator delete[](void* p) noexcept { CountRelease(p); __libc_free(p); }
void operator delete(void* p, size_t) noexcept { CountRelease(p); __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { CountRelease(p); __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountRelease(p); __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountRelease(p); __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountRelease(p); __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountRelease(p); __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { CountRelease(p); __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { CountRelease(p); __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  CountRelease(p);
  __libc_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  CountRelease(p);
  __libc_free(p);
}

// ---- Locks and waits ----

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  if (audit::Armed()) {
    // Trying first tells a free mutex from a held one. On 0 the lock is already taken, so locking
    // again would deadlock a normal mutex. On EBUSY the contention is counted and the real lock
    // below blocks; any other error also falls through, so the caller gets the real function's
    // answer.
    const int tried = real().mutex_trylock(m);
    if (tried == 0) return 0;
    if (tried == EBUSY) {
      // A recursive mutex held by this very thread does not answer EBUSY; another
      // thread holds it.
      ++audit::t_tally.contended_locks;
      // Set before blocking, so that a holder polling ContentionSeen can let go of the mutex.
      audit::g_contention_seen.store(true);
    }
  }
  return real().mutex_lock(m);
}
extern "C" int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  CountWait();
  return real().cond_wait(c, m);
}
extern "C" int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m,
                                      const struct timespec* t) {
  CountWait();
  return real().cond_timedwait(c, m, t);
}
extern "C" int pthread_join(pthread_t thread, void** result) {
  CountWait();
  return real().join(thread, result);
}
extern "C" int sem_wait(sem_t* s) {
  // Counted on each call, even if the semaphore is positive and the call returns at once.
  CountWait();
  return real().sem_wait(s);
}
// Wakes: the kernel is entered (a futex wake) whenever a waiter may sleep.
extern "C" int sem_post(sem_t* s) {
  // Counted with or without a waiter, so a post on a semaphore nobody waits for still adds 1.
  CountSystemCall();
  return real().sem_post(s);
}
extern "C" int pthread_cond_signal(pthread_cond_t* c) {
  CountSystemCall();
  return real().cond_signal(c);
}
extern "C" int pthread_cond_broadcast(pthread_cond_t* c) {
  CountSystemCall();
  return real().cond_broadcast(c);
}
extern "C" int nanosleep(const struct timespec* t, struct timespec* rest) {
  CountWait();
  return real().nanosleep(t, rest);
}
extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* t,
                               struct timespec* rest) {
  CountWait();
  return real().clock_nanosleep(clock, flags, t, rest);
}
extern "C" int sched_yield() {
  CountWait();
  return real().sched_yield();
}
// libstdc++ waits for futures and once-flags with futex system calls.
extern "C" long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& v : a) v = va_arg(args, long);
  va_end(args);
  if (number == SYS_futex) {
    // The mask strips the private and clock flags, so FUTEX_WAIT_PRIVATE compares equal to
    // FUTEX_WAIT.
    const int op = static_cast<int>(a[1]) & FUTEX_CMD_MASK;
    if (op == FUTEX_WAIT || op == FUTEX_WAIT_BITSET) CountWait();
  }
  // A wake (std::atomic notify, a once-flag) or any other call into the kernel.
  CountSystemCall();
  return real().syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
