#pragma once

#include <algorithm>
#include <cmath>

#include "filters/core/VectorLoops.h"

// The few measures a block summary is made of, one pass each over a block of
// samples. Four lanes twice where the processor runs AVX, two lanes twice with
// SSE2 (every x86-64 processor), so that the comparisons do not form one chain:
// these passes are most of what a summary costs. A NaN counts as nothing. Any
// thread; no allocation.
namespace block_peaks {

namespace detail {

#if QUOR_HAS_SSE2
// The SSE2 and AVX bodies: `m` the running result, k the first sample not taken.
// maxpd and minpd answer their second operand when the first is NaN.
inline double Larger(__m128d m) { return std::max(_mm_cvtsd_f64(m), _mm_cvtsd_f64(_mm_unpackhi_pd(m, m))); }
inline double Smaller(__m128d m) { return std::min(_mm_cvtsd_f64(m), _mm_cvtsd_f64(_mm_unpackhi_pd(m, m))); }

template <bool kMagnitude>
double MaximumSse2(const double* x, int frames, int* k, double start) {
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  __m128d m0 = _mm_set1_pd(start), m1 = m0;
  for (; *k + 4 <= frames; *k += 4) {
    __m128d a = _mm_loadu_pd(x + *k), b = _mm_loadu_pd(x + *k + 2);
    if constexpr (kMagnitude) {
      a = _mm_and_pd(a, magnitude);
      b = _mm_and_pd(b, magnitude);
    }
    m0 = _mm_max_pd(a, m0);
    m1 = _mm_max_pd(b, m1);
  }
  return Larger(_mm_max_pd(m0, m1));
}

inline void RangeSse2(const double* g, int frames, int* k, double* lo, double* hi) {
  __m128d lo0 = _mm_set1_pd(*lo), lo1 = lo0, hi0 = _mm_set1_pd(*hi), hi1 = hi0;
  for (; *k + 4 <= frames; *k += 4) {
    const __m128d a = _mm_loadu_pd(g + *k), b = _mm_loadu_pd(g + *k + 2);
    lo0 = _mm_min_pd(a, lo0);
    lo1 = _mm_min_pd(b, lo1);
    hi0 = _mm_max_pd(a, hi0);
    hi1 = _mm_max_pd(b, hi1);
  }
  *lo = Smaller(_mm_min_pd(lo0, lo1));
  *hi = Larger(_mm_max_pd(hi0, hi1));
}
#endif

#if QUOR_HAS_AVX
QUOR_AVX_TARGET inline __m128d Fold(__m256d m, bool larger) {
  const __m128d low = _mm256_castpd256_pd128(m), high = _mm256_extractf128_pd(m, 1);
  return larger ? _mm_max_pd(low, high) : _mm_min_pd(low, high);
}

template <bool kMagnitude>
QUOR_AVX_TARGET double MaximumAvx(const double* x, int frames, int* k, double start) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
  __m256d m0 = _mm256_set1_pd(start), m1 = m0;
  for (; *k + 8 <= frames; *k += 8) {
    __m256d a = _mm256_loadu_pd(x + *k), b = _mm256_loadu_pd(x + *k + 4);
    if constexpr (kMagnitude) {
      a = _mm256_and_pd(a, magnitude);
      b = _mm256_and_pd(b, magnitude);
    }
    m0 = _mm256_max_pd(a, m0);
    m1 = _mm256_max_pd(b, m1);
  }
  return Larger(Fold(_mm256_max_pd(m0, m1), true));
}

QUOR_AVX_TARGET inline void RangeAvx(const double* g, int frames, int* k, double* lo, double* hi) {
  __m256d lo0 = _mm256_set1_pd(*lo), lo1 = lo0, hi0 = _mm256_set1_pd(*hi), hi1 = hi0;
  for (; *k + 8 <= frames; *k += 8) {
    const __m256d a = _mm256_loadu_pd(g + *k), b = _mm256_loadu_pd(g + *k + 4);
    lo0 = _mm256_min_pd(a, lo0);
    lo1 = _mm256_min_pd(b, lo1);
    hi0 = _mm256_max_pd(a, hi0);
    hi1 = _mm256_max_pd(b, hi1);
  }
  *lo = Smaller(Fold(_mm256_min_pd(lo0, lo1), false));
  *hi = Larger(Fold(_mm256_max_pd(hi0, hi1), true));
}
#endif

// The largest of `start` and x (or |x|) over the block.
template <bool kMagnitude>
double Maximum(const double* x, int frames, double start) {
  int k = 0;
  double m = start;
#if QUOR_HAS_AVX
  if (frames >= 8 && Quor::vector_loops::avx_available()) m = MaximumAvx<kMagnitude>(x, frames, &k, m);
#endif
#if QUOR_HAS_SSE2
  m = MaximumSse2<kMagnitude>(x, frames, &k, m);
#endif
  for (; k < frames; ++k) {
    const double a = kMagnitude ? std::fabs(x[k]) : x[k];
    m = a > m ? a : m;
  }
  return m;
}

}  // namespace detail

// The largest of `peak` and |x[0 .. frames - 1]|.
inline double PeakOf(const double* x, int frames, double peak) { return detail::Maximum<true>(x, frames, peak); }

// The largest of `largest` and x[0 .. frames - 1], signs kept.
inline double MaximumOf(const double* x, int frames, double largest) {
  return detail::Maximum<false>(x, frames, largest);
}

// [*low, *high] widened to hold g[0 .. frames - 1].
inline void RangeOf(const double* g, int frames, double* low, double* high) {
  int k = 0;
  double lo = *low, hi = *high;
#if QUOR_HAS_AVX
  if (frames >= 8 && Quor::vector_loops::avx_available()) detail::RangeAvx(g, frames, &k, &lo, &hi);
#endif
#if QUOR_HAS_SSE2
  detail::RangeSse2(g, frames, &k, &lo, &hi);
#endif
  for (; k < frames; ++k) {
    lo = g[k] < lo ? g[k] : lo;
    hi = g[k] > hi ? g[k] : hi;
  }
  *low = lo;
  *high = hi;
}

}  // namespace block_peaks
