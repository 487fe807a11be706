#pragma once

// The processing entries' own loops over a channel: converting between the host's
// 32-bit samples and the effect's 64-bit ones (several at a time where the
// processor has SSE2, as every x86-64 one does; each sample gets exactly the one
// conversion or addition of the plain loop, so the results are the same bit for
// bit), and copying a channel with its subnormal samples made zero.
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

// The bit layout of a sample type: its sign and its exponent field.
template <typename Sample>
struct SampleBits;
template <>
struct SampleBits<double> {
  using Word = std::uint64_t;
  static constexpr Word kSign = 0x8000000000000000u;
  static constexpr Word kExponent = 0x7FF0000000000000u;
};
template <>
struct SampleBits<float> {
  using Word = std::uint32_t;
  static constexpr Word kSign = 0x80000000u;
  static constexpr Word kExponent = 0x7F800000u;
};

// to[k] = from[k], except that a subnormal sample becomes a zero of its sign; every
// other sample (zeros, NaNs included) keeps its bits. `to` may be `from`. Works on
// the bits, whatever the floating-point mode, without a branch.
template <typename Sample>
void CopyClearingSubnormals(const Sample* from, Sample* to, int frames) {
  using Bits = SampleBits<Sample>;
  using Word = typename Bits::Word;
  for (int k = 0; k < frames; ++k) {
    Word bits;
    std::memcpy(&bits, from + k, sizeof bits);
    // A zero exponent field (zero or subnormal): only the sign stays. The mask is
    // arithmetic, all ones for any other sample, so that no branch is taken.
    const Word normal = static_cast<Word>((bits & Bits::kExponent) != 0);
    bits &= Bits::kSign | (Word{0} - normal);
    std::memcpy(to + k, &bits, sizeof bits);
  }
}

}  // namespace sample_loops
}  // namespace plug
