#pragma once

// The exception barrier every binary-interface entry runs its body behind:
// nothing is thrown into a host. On any exception the entry answers its
// interface's own fallback code, and the exception is reported to the
// diagnostics sink (framework/plug/Diagnostics.h).
//
//   return Barrier("VST2 dispatcher", intptr_t{0}, [&] { return self->Dispatch(...); });
//
// Threads: Barrier on any thread but the audio thread (the report formats the
// exception's text); AudioBarrier and AudioBarrierVoid on the audio thread (the report is queued
// without formatting or allocation).

#include <type_traits>
#include <utility>

#include "framework/plug/Diagnostics.h"

namespace plug {

// Runs `body`; answers its result, or `fallback` when it throws.
template <typename Answer, typename Body>
Answer Barrier(const char* entry, Answer fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    diagnostics::ReportCurrentException(entry);
    return fallback;
  }
}

// For entries without an answer.
template <typename Body>
void Barrier(const char* entry, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    diagnostics::ReportCurrentException(entry);
  }
}

// The audio thread's barriers; `entry` must be a string literal.
// For entries without an answer: `on_failure` runs after an exception (e.g.
// silencing the outputs), behind a barrier of its own.
template <typename Body, typename OnFailure>
void AudioBarrierVoid(const char* entry, Body&& body, OnFailure&& on_failure) noexcept {
  try {
    std::forward<Body>(body)();
    return;
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread(entry, "exception swallowed");
  }
  try {
    std::forward<OnFailure>(on_failure)();
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread(entry, "exception swallowed in the fallback");
  }
}

template <typename Answer, typename Body>
Answer AudioBarrier(const char* entry, Answer fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread(entry, "exception swallowed");
    return fallback;
  }
}

}  // namespace plug
