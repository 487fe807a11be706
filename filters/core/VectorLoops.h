#ifndef QUOR_CORE_VECTORLOOPS_H
#define QUOR_CORE_VECTORLOOPS_H

#include <cstdint>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUOR_HAS_SSE2 1
#endif

namespace Quor
{
  /// The element-wise loops of the arithmetic filters, two doubles at a time where
  /// the processor has SSE2 (every x86-64 one does), whatever the build's optimisation
  /// level. Each element gets exactly the one IEEE operation of the scalar loop, so the
  /// results are the same bit for bit. Arrays may not overlap.
  namespace vector_loops
  {
    /// output[t] = gain * input[t]
    template<typename T>
    void scale(T* __restrict output, const T* __restrict input, T gain, std::int64_t size)
    {
      std::int64_t t = 0;
#if QUOR_HAS_SSE2
      if constexpr(std::is_same_v<T, double>)
      {
        const __m128d g = _mm_set1_pd(gain);
        for(; t + 2 <= size; t += 2)
        {
          _mm_storeu_pd(output + t, _mm_mul_pd(g, _mm_loadu_pd(input + t)));
        }
      }
#endif
      for(; t < size; ++t)
      {
        output[t] = gain * input[t];
      }
    }

    /// output[t] = 1 - input[t]
    template<typename T>
    void one_minus(T* __restrict output, const T* __restrict input, std::int64_t size)
    {
      std::int64_t t = 0;
#if QUOR_HAS_SSE2
      if constexpr(std::is_same_v<T, double>)
      {
        const __m128d one = _mm_set1_pd(1.0);
        for(; t + 2 <= size; t += 2)
        {
          _mm_storeu_pd(output + t, _mm_sub_pd(one, _mm_loadu_pd(input + t)));
        }
      }
#endif
      for(; t < size; ++t)
      {
        output[t] = T(1) - input[t];
      }
    }

    /// output[t] = first[t] op second[t], the operands in that order; `vector_op` does
    /// the same on two lanes.
    template<typename T, typename ScalarOp, typename VectorOp>
    void combine(T* __restrict output, const T* __restrict first, const T* __restrict second, std::int64_t size,
      ScalarOp scalar_op, [[maybe_unused]] VectorOp vector_op)
    {
      std::int64_t t = 0;
#if QUOR_HAS_SSE2
      if constexpr(std::is_same_v<T, double>)
      {
        for(; t + 2 <= size; t += 2)
        {
          _mm_storeu_pd(output + t, vector_op(_mm_loadu_pd(first + t), _mm_loadu_pd(second + t)));
        }
      }
#endif
      for(; t < size; ++t)
      {
        output[t] = scalar_op(first[t], second[t]);
      }
    }

#if QUOR_HAS_SSE2
#define QUOR_VECTOR_OP(intrinsic) [](__m128d a, __m128d b) { return intrinsic(a, b); }
#else
#define QUOR_VECTOR_OP(intrinsic) nullptr
#endif

    /// output[t] = first[t] + second[t]
    template<typename T>
    void add(T* __restrict output, const T* __restrict first, const T* __restrict second, std::int64_t size)
    {
      combine(output, first, second, size, [](T a, T b) { return a + b; }, QUOR_VECTOR_OP(_mm_add_pd));
    }

    /// output[t] = first[t] * second[t]
    template<typename T>
    void multiply(T* __restrict output, const T* __restrict first, const T* __restrict second, std::int64_t size)
    {
      combine(output, first, second, size, [](T a, T b) { return a * b; }, QUOR_VECTOR_OP(_mm_mul_pd));
    }

#undef QUOR_VECTOR_OP
  }
}

#endif
