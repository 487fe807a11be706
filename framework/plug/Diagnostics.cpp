/*
 * Writes diagnostic lines to standard error, either directly or through a fixed ring that a thread
 * can fill without locking. A producer claims a slot by advancing a counter, fills it and marks it
 * ready; one flusher at a time writes the ready slots in claim order and hands them back. The
 * direct reports try to flush the ring first, so that queued lines come out ahead of the new one.
 * While the cached environment switch is off, no report is queued or written.
 */
#include "framework/plug/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace plug::diagnostics {

namespace {

// 0: not read yet, 1: off, 2: on. Read without a lock or a static guard, so
// that the audio thread may be the first to ask.
std::atomic<int> state{0};

// What the audio thread queued: pointers to literals, written by many
// producers and read by one flusher at a time.
struct QueuedReport {
  std::atomic<const char*> where{nullptr};
  std::atomic<const char*> what{nullptr};
  std::atomic<bool> misuse{false};
  std::atomic<bool> ready{false};
};
// Must stay a power of two: the unsigned counters run on freely and are reduced modulo this size,
// and only then does the slot sequence stay unbroken when they wrap.
constexpr unsigned kQueueSize = 64;
QueuedReport queue[kQueueSize];
std::atomic<unsigned> queue_claimed{0};
std::atomic<unsigned> queue_read{0};
std::atomic<unsigned> queue_dropped{0};
std::atomic_flag flushing = ATOMIC_FLAG_INIT;

constexpr const char* kMisuse = "host misuse: ";
constexpr const char* kFailure = "failure swallowed: ";

void WriteLine(const char* kind, const char* where, const char* what) noexcept {
  // One write per line, so that lines of several threads do not interleave.
  char line[512];
  std::snprintf(line, sizeof line, "brindle: %s: %s%s\n", where != nullptr ? where : "?", kind,
                what != nullptr ? what : "");
  std::fputs(line, stderr);
}

void Queue(bool misuse, const char* where, const char* what) noexcept {
  if (!Enabled()) return;
  const unsigned read = queue_read.load(std::memory_order_acquire);
  unsigned claimed = queue_claimed.load(std::memory_order_relaxed);
  do {
    // Unsigned subtraction gives the slots in use even after a wrap: claimed 70 and read 6 make
    // 64, so the ring is full. An outdated read count can only make the ring look fuller than it
    // is.
    if (claimed - read >= kQueueSize) {
      queue_dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  } while (!queue_claimed.compare_exchange_weak(claimed, claimed + 1, std::memory_order_acq_rel));
  QueuedReport& slot = queue[claimed % kQueueSize];
  slot.where.store(where, std::memory_order_relaxed);
  slot.what.store(what, std::memory_order_relaxed);
  slot.misuse.store(misuse, std::memory_order_relaxed);
  // Stored last: the release pairs with the acquire load in Flush, so a slot seen as ready has its
  // other three fields.
  slot.ready.store(true, std::memory_order_release);
}

// Writes out the queue when the module goes.
struct FlushAtUnload {
  ~FlushAtUnload() { Flush(); }
} flush_at_unload;

}  // namespace

bool Enabled() noexcept {
  int current = state.load(std::memory_order_relaxed);
  if (current == 0) {
    const char* value = std::getenv("BRINDLE_DEBUG");
    current = value != nullptr && std::strcmp(value, "1") == 0 ? 2 : 1;
    state.store(current, std::memory_order_relaxed);
  }
  return current == 2;
}

void Flush() noexcept {
  if (!Enabled() || flushing.test_and_set(std::memory_order_acquire)) return;
  unsigned read = queue_read.load(std::memory_order_relaxed);
  for (;;) {
    QueuedReport& slot = queue[read % kQueueSize];
    // A slot claimed but not yet filled ends this flush; the next one takes it.
    if (!slot.ready.load(std::memory_order_acquire)) break;
    WriteLine(slot.misuse.load(std::memory_order_relaxed) ? kMisuse : kFailure,
              slot.where.load(std::memory_order_relaxed),
              slot.what.load(std::memory_order_relaxed));
    // Lowered before the read count advances, because that advance lets a producer claim the slot
    // again; in the other order this store could erase the mark of a new report.
    slot.ready.store(false, std::memory_order_relaxed);
    queue_read.store(++read, std::memory_order_release);
  }
  const unsigned dropped = queue_dropped.exchange(0, std::memory_order_relaxed);
  if (dropped > 0) {
    char what[64];
    std::snprintf(what, sizeof what, "%u reports from the audio thread dropped", dropped);
    WriteLine("", "diagnostics", what);
  }
  flushing.clear(std::memory_order_release);
}

void ReportMisuse(const char* where, const char* what) noexcept {
  if (!Enabled()) return;
  Flush();
  WriteLine(kMisuse, where, what);
}

void ReportFailure(const char* where, const char* what) noexcept {
  if (!Enabled()) return;
  Flush();
  WriteLine(kFailure, where, what);
}

void ReportFailureFormatted(const char* where, const char* format, ...) noexcept {
  if (!Enabled()) return;
  char what[400];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(what, sizeof what, format, arguments);
  va_end(arguments);
  ReportFailure(where, what);
}

void ReportCurrentException(const char* where) noexcept {
  if (!Enabled()) return;
  const char* what = "unknown exception";
  try {
    const std::exception_ptr current = std::current_exception();
    // Thrown again so that the handlers below can sort it by type; without an exception in flight
    // the text stays as it was set.
    if (current) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    what = "out of memory";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  ReportFailure(where, what);
}

void ReportMisuseFromAudioThread(const char* where, const char* what) noexcept {
  Queue(true, where, what);
}

void ReportFailureFromAudioThread(const char* where, const char* what) noexcept {
  Queue(false, where, what);
}

}  // namespace plug::diagnostics
