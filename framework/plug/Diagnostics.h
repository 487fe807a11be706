#pragma once

// The diagnostics sink: what a module swallowed and what a host did wrong.
//
// With BRINDLE_DEBUG=1 in the environment every report is written to standard
// error, one line each ("brindle: <where>: <what>"); otherwise nothing is
// formatted or written. The environment is read once per process.
//
// Threads: every function may be called from any thread. The audio thread
// uses only the *FromAudioThread forms: they neither allocate, format, lock
// nor write; they queue pointers to string literals in a fixed lock-free
// ring (or drop the report when it is full), and the ring is written out by
// the next report from another thread, by Flush, or when the module unloads.

namespace plug::diagnostics {

// True when reports are written.
bool Enabled() noexcept;

// A host's misuse (wrong thread, wrong order, bad argument). Not on the audio thread.
void ReportMisuse(const char* where, const char* what) noexcept;
// A failure the module swallowed. Not on the audio thread.
void ReportFailure(const char* where, const char* what) noexcept;
// ReportFailure with `what` formatted as by printf (cut at a few hundred
// characters); nothing is formatted while reports are off. Not on the audio thread.
void ReportFailureFormatted(const char* where, const char* format, ...) noexcept
    __attribute__((format(printf, 2, 3)));
// The exception in flight, swallowed; only inside a catch block. Not on the audio thread.
void ReportCurrentException(const char* where) noexcept;

// The audio thread's forms: `where` and `what` must be string literals.
void ReportMisuseFromAudioThread(const char* where, const char* what) noexcept;
void ReportFailureFromAudioThread(const char* where, const char* what) noexcept;

// Writes out what the audio thread queued. Not on the audio thread.
void Flush() noexcept;

// Reports and answers `answer`: for `return Misuse(kInvalidArgument, ...)`.
template <typename Answer>
Answer Misuse(Answer answer, const char* where, const char* what) noexcept {
  ReportMisuse(where, what);
  return answer;
}
template <typename Answer>
Answer MisuseFromAudioThread(Answer answer, const char* where, const char* what) noexcept {
  ReportMisuseFromAudioThread(where, what);
  return answer;
}

// Reports the exception in flight and answers `fallback`: for a catch block,
// `catch (...) { return Swallowed(kInternalError, "..."); }`.
template <typename Answer>
Answer Swallowed(Answer fallback, const char* where) noexcept {
  ReportCurrentException(where);
  return fallback;
}

}  // namespace plug::diagnostics
