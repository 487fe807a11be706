#pragma once

// The processing entries' own loops over a channel: converting between the host's
// 32-bit samples and the effect's 64-bit ones, and copying a channel with its
// subnormal samples made zero. Several samples at a time where the processor has
// SSE2 (every x86-64 one does); each sample gets exactly the one conversion or
// addition of the plain loop, so the results are the same bit for bit.
// Audio thread; neither allocates nor throws.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PLUG_HAS_SSE2 1
#endif

namespace plug {
namespace sample_loops {

// to[k] = double(from[k]).
inline void Widen(const float* from, double* to, int frames) {
  int k = 0;
#if PLUG_HAS_SSE2
  for (; k + 4 <= frames; k += 4) {
    const __m128 four = _mm_loadu_ps(from + k);
    _mm_storeu_pd(to + k, _mm_cvtps_pd(four));
    _mm_storeu_pd(to + k + 2, _mm_cvtps_pd(_mm_movehl_ps(four, four)));
  }
#endif
  for (; k < frames; ++k) to[k] = static_cast<double>(from[k]);
}

// to[k] = float(from[k]), or to[k] += float(from[k]) when accumulating.
inline void Narrow(const double* from, float* to, int frames, bool accumulate) {
  int k = 0;
#if PLUG_HAS_SSE2
  if (accumulate) {
    for (; k + 4 <= frames; k += 4) {
      const __m128 narrowed = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(from + k)),
                                            _mm_cvtpd_ps(_mm_loadu_pd(from + k + 2)));
      _mm_storeu_ps(to + k, _mm_add_ps(_mm_loadu_ps(to + k), narrowed));
    }
  } else {
    for (; k + 4 <= frames; k += 4) {
      _mm_storeu_ps(to + k, _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(from + k)),
                                          _mm_cvtpd_ps(_mm_loadu_pd(from + k + 2))));
    }
  }
#endif
  if (accumulate) {
    for (; k < frames; ++k) to[k] += static_cast<float>(from[k]);
  } else {
    for (; k < frames; ++k) to[k] = static_cast<float>(from[k]);
  }
}

// to[k] = from[k], except that a subnormal sample becomes a zero of its sign; every
// other sample (zeros, NaNs included) keeps its bits. `to` may be `from`. Reads the
// bits, not the value, so it works whatever the floating-point mode.
inline void CopyClearingSubnormals(const double* from, double* to, int frames) {
  int k = 0;
#if PLUG_HAS_SSE2
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d smallest_normal = _mm_set1_pd(2.2250738585072014e-308);
  for (; k + 2 <= frames; k += 2) {
    const __m128d x = _mm_loadu_pd(from + k);
    // Magnitudes below the smallest normal number (zero too): their magnitude bits go.
    const __m128d tiny = _mm_cmplt_pd(_mm_andnot_pd(sign, x), smallest_normal);
    _mm_storeu_pd(to + k, _mm_andnot_pd(_mm_andnot_pd(sign, tiny), x));
  }
#endif
  for (; k < frames; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, from + k, sizeof bits);
    if ((bits & 0x7FF0000000000000u) == 0) bits &= 0x8000000000000000u;
    std::memcpy(to + k, &bits, sizeof bits);
  }
}

inline void CopyClearingSubnormals(const float* from, float* to, int frames) {
  int k = 0;
#if PLUG_HAS_SSE2
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 smallest_normal = _mm_set1_ps(1.17549435e-38f);
  for (; k + 4 <= frames; k += 4) {
    const __m128 x = _mm_loadu_ps(from + k);
    const __m128 tiny = _mm_cmplt_ps(_mm_andnot_ps(sign, x), smallest_normal);
    _mm_storeu_ps(to + k, _mm_andnot_ps(_mm_andnot_ps(sign, tiny), x));
  }
#endif
  for (; k < frames; ++k) {
    std::uint32_t bits;
    std::memcpy(&bits, from + k, sizeof bits);
    if ((bits & 0x7F800000u) == 0) bits &= 0x80000000u;
    std::memcpy(to + k, &bits, sizeof bits);
  }
}

}  // namespace sample_loops
}  // namespace plug
