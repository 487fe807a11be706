#pragma once

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86_FP)
#include <xmmintrin.h>
#define PLUG_HAS_SSE_CONTROL 1
#endif

namespace plug {

// For the length of one processing call: the SSE unit flushes subnormal results to
// zero and reads subnormal operands as zero (decaying recursions would otherwise
// crawl through subnormal numbers, which are slow, and hand them to the host).
// The host's own control word, rounding mode and exception masks included, comes
// back on return. Audio thread; neither allocates nor throws.
class ScopedSubnormalFlush {
 public:
  // Bit 15 flushes results to zero, bit 6 reads operands as zero.
  static constexpr unsigned kFlushBits = 0x8040u;

#if PLUG_HAS_SSE_CONTROL
  // Writing the control word stalls the pipeline: skipped when the host already
  // flushes (many do).
  ScopedSubnormalFlush() noexcept
      : saved_(_mm_getcsr()), changed_((saved_ & kFlushBits) != kFlushBits) {
    if (changed_) _mm_setcsr(saved_ | kFlushBits);
  }
  ~ScopedSubnormalFlush() {
    if (changed_) _mm_setcsr(saved_);
  }

 private:
  unsigned saved_;
  bool changed_;
#else
  ScopedSubnormalFlush() noexcept {}
#endif

 public:
  ScopedSubnormalFlush(const ScopedSubnormalFlush&) = delete;
  ScopedSubnormalFlush& operator=(const ScopedSubnormalFlush&) = delete;
};

}  // namespace plug
