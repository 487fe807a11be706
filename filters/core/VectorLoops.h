#ifndef QUOR_CORE_VECTORLOOPS_H
#define QUOR_CORE_VECTORLOOPS_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// Every x86-64 processor has SSE2 (and 64-bit moves out of its registers).
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define QUOR_HAS_SSE2 1
#endif

// The vector loops stay calls of their own, so that the filters calling them keep a
// short prologue for short blocks.
#if defined(__GNUC__) || defined(__clang__)
#define QUOR_OUT_OF_LINE __attribute__((noinline))
#else
#define QUOR_OUT_OF_LINE
#endif

// AVX bodies are compiled for that target function by function (the rest of the build
// stays baseline x86-64) and chosen at run time. Only "avx": no "fma", so no product
// and sum can be fused into one rounding whatever the contraction setting.
#if QUOR_HAS_SSE2 && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUOR_HAS_AVX 1
#define QUOR_AVX_TARGET __attribute__((target("avx")))
#endif

namespace Quor
{
  /// The element-wise loops of the arithmetic filters and the gain table lookup: four
  /// doubles at a time where the processor runs AVX, two with SSE2 (every x86-64
  /// processor), one at a time otherwise, whatever the build's optimisation level. Each
  /// element gets exactly the IEEE operations of the scalar loop, in the same order, so
  /// every width gives the same results bit for bit. Arrays may not overlap.
  ///
  /// The loops run on any thread; they neither allocate nor lock.
  namespace vector_loops
  {
    namespace detail
    {
#if QUOR_HAS_AVX
      inline bool detect_avx()
      {
        // Safe before other constructors, and checks that the system saves the
        // registers too.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
      }
      /// Set while the library loads; read as false (the SSE2 loops) before that.
      inline const bool avx_supported = detect_avx();
#endif
    }

    /// Whether the AVX loops run on this processor.
    inline bool avx_available()
    {
#if QUOR_HAS_AVX
      return detail::avx_supported;
#else
      return false;
#endif
    }

    enum class Operation
    {
      add,
      subtract,
      multiply,
      finite_multiply,
    };

    /// One IEEE operation on one, two and (AVX) four lanes: first op second. The finite
    /// multiply is the product where it is a finite number and +0 where it is not (a
    /// factor that is not a number or infinite, or an overflow): one comparison and one
    /// mask beside the product, so a finite product keeps its bits, -0 included.
    template<Operation operation>
    struct Lanes
    {
      template<typename T>
      static T one(T a, T b)
      {
        if constexpr(operation == Operation::add)
        {
          return a + b;
        }
        else if constexpr(operation == Operation::subtract)
        {
          return a - b;
        }
        else if constexpr(operation == Operation::multiply)
        {
          return a * b;
        }
        else
        {
          const T product = a * b;
          // Not a number compares false, as an infinity does against the largest value.
          return std::fabs(product) <= std::numeric_limits<T>::max() ? product : T(0);
        }
      }

#if QUOR_HAS_SSE2
      static __m128d two(__m128d a, __m128d b)
      {
        if constexpr(operation == Operation::add)
        {
          return _mm_add_pd(a, b);
        }
        else if constexpr(operation == Operation::subtract)
        {
          return _mm_sub_pd(a, b);
        }
        else if constexpr(operation == Operation::multiply)
        {
          return _mm_mul_pd(a, b);
        }
        else
        {
          const __m128d product = _mm_mul_pd(a, b);
          const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), product);
          return _mm_and_pd(product, _mm_cmple_pd(magnitude, _mm_set1_pd(std::numeric_limits<double>::max())));
        }
      }
#endif

#if QUOR_HAS_AVX
      QUOR_AVX_TARGET static __m256d four(__m256d a, __m256d b)
      {
        if constexpr(operation == Operation::add)
        {
          return _mm256_add_pd(a, b);
        }
        else if constexpr(operation == Operation::subtract)
        {
          return _mm256_sub_pd(a, b);
        }
        else if constexpr(operation == Operation::multiply)
        {
          return _mm256_mul_pd(a, b);
        }
        else
        {
          const __m256d product = _mm256_mul_pd(a, b);
          const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), product);
          const __m256d finite = _mm256_cmp_pd(magnitude, _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OQ);
          return _mm256_and_pd(product, finite);
        }
      }
#endif
    };

    using Add = Lanes<Operation::add>;
    using Subtract = Lanes<Operation::subtract>;
    using Multiply = Lanes<Operation::multiply>;
    using FiniteMultiply = Lanes<Operation::finite_multiply>;

    /// The gain table's index rule, one element at a time: the position truncated toward
    /// zero to 32 bits (INT32_MIN when it is not a number or does not fit, as the
    /// processor's own conversion gives), then with one comparison that index if it is
    /// at most `last`, otherwise `last`.
    namespace table_index
    {
      inline std::int32_t truncate(double position)
      {
#if QUOR_HAS_SSE2
        return _mm_cvttsd_si32(_mm_set_sd(position));
#else
        return (position > -2147483649.0 && position < 2147483648.0) ? static_cast<std::int32_t>(position) : INT32_MIN;
#endif
      }

      inline std::uint32_t clamp(std::int32_t truncated, std::uint32_t last)
      {
        const auto index = static_cast<std::uint32_t>(truncated);
        return index <= last ? index : last;
      }

      inline std::uint32_t of(double input, double scale, double precision, std::uint32_t last)
      {
        return clamp(truncate((scale * input) * precision), last);
      }
    }

#if QUOR_HAS_SSE2
    /// The loops of one width: `arrays` computes output[t] = first[t] op second[t],
    /// `constant` output[t] = first op second[t], `look_up` as the function below.
    namespace sse2
    {
      template<typename Op>
      QUOR_OUT_OF_LINE void arrays(double* __restrict output, const double* __restrict first, const double* __restrict second, std::int64_t size)
      {
        std::int64_t t = 0;
        for(; t + 2 <= size; t += 2)
        {
          _mm_storeu_pd(output + t, Op::two(_mm_loadu_pd(first + t), _mm_loadu_pd(second + t)));
        }
        if(t < size)
        {
          output[t] = Op::one(first[t], second[t]);
        }
      }

      template<typename Op>
      QUOR_OUT_OF_LINE void constant(double* __restrict output, double first, const double* __restrict second, std::int64_t size)
      {
        const __m128d first2 = _mm_set1_pd(first);
        std::int64_t t = 0;
        for(; t + 2 <= size; t += 2)
        {
          _mm_storeu_pd(output + t, Op::two(first2, _mm_loadu_pd(second + t)));
        }
        if(t < size)
        {
          output[t] = Op::one(first, second[t]);
        }
      }

      QUOR_OUT_OF_LINE inline void look_up(double* __restrict output, const double* __restrict input, double scale, double precision,
        const double* __restrict table, std::uint32_t last, std::int64_t size)
      {
        const __m128d scale2 = _mm_set1_pd(scale);
        const __m128d precision2 = _mm_set1_pd(precision);
        std::int64_t t = 0;
        for(; t + 2 <= size; t += 2)
        {
          const __m128i index = _mm_cvttpd_epi32(_mm_mul_pd(_mm_mul_pd(scale2, _mm_loadu_pd(input + t)), precision2));
          const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(index));
          output[t] = table[table_index::clamp(static_cast<std::int32_t>(both), last)];
          output[t + 1] = table[table_index::clamp(static_cast<std::int32_t>(both >> 32), last)];
        }
        if(t < size)
        {
          output[t] = table[table_index::of(input[t], scale, precision, last)];
        }
      }
    }
#endif

#if QUOR_HAS_AVX
    namespace avx
    {
      inline bool aligned(const double* p)
      {
        return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0;
      }

      // Up to three elements one at a time until the stores are aligned (a store that
      // straddles two cache lines costs twice), then eight a turn, two independent
      // operations in flight; the tail takes four, two and one.
      template<typename Op>
      QUOR_AVX_TARGET void arrays(double* __restrict output, const double* __restrict first, const double* __restrict second, std::int64_t size)
      {
        std::int64_t t = 0;
        for(; t < size && !aligned(output + t); ++t)
        {
          output[t] = Op::one(first[t], second[t]);
        }
        for(; t + 8 <= size; t += 8)
        {
          const __m256d low = Op::four(_mm256_loadu_pd(first + t), _mm256_loadu_pd(second + t));
          const __m256d high = Op::four(_mm256_loadu_pd(first + t + 4), _mm256_loadu_pd(second + t + 4));
          _mm256_storeu_pd(output + t, low);
          _mm256_storeu_pd(output + t + 4, high);
        }
        if(t + 4 <= size)
        {
          _mm256_storeu_pd(output + t, Op::four(_mm256_loadu_pd(first + t), _mm256_loadu_pd(second + t)));
          t += 4;
        }
        if(t + 2 <= size)
        {
          _mm_storeu_pd(output + t, Op::two(_mm_loadu_pd(first + t), _mm_loadu_pd(second + t)));
          t += 2;
        }
        if(t < size)
        {
          output[t] = Op::one(first[t], second[t]);
        }
      }

      template<typename Op>
      QUOR_AVX_TARGET void constant(double* __restrict output, double first, const double* __restrict second, std::int64_t size)
      {
        const __m256d first4 = _mm256_set1_pd(first);
        std::int64_t t = 0;
        for(; t < size && !aligned(output + t); ++t)
        {
          output[t] = Op::one(first, second[t]);
        }
        for(; t + 8 <= size; t += 8)
        {
          const __m256d low = Op::four(first4, _mm256_loadu_pd(second + t));
          const __m256d high = Op::four(first4, _mm256_loadu_pd(second + t + 4));
          _mm256_storeu_pd(output + t, low);
          _mm256_storeu_pd(output + t + 4, high);
        }
        if(t + 4 <= size)
        {
          _mm256_storeu_pd(output + t, Op::four(first4, _mm256_loadu_pd(second + t)));
          t += 4;
        }
        if(t + 2 <= size)
        {
          _mm_storeu_pd(output + t, Op::two(_mm256_castpd256_pd128(first4), _mm_loadu_pd(second + t)));
          t += 2;
        }
        if(t < size)
        {
          output[t] = Op::one(first, second[t]);
        }
      }

      /// Four positions and indices at once; the unsigned minimum is the one comparison.
      QUOR_AVX_TARGET inline void look_up_four(double* __restrict output, const double* __restrict input, __m256d scale4,
        __m256d precision4, const double* __restrict table, __m128i last4)
      {
        const __m256d position = _mm256_mul_pd(_mm256_mul_pd(scale4, _mm256_loadu_pd(input)), precision4);
        const __m128i index = _mm_min_epu32(_mm256_cvttpd_epi32(position), last4);
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(index));
        const auto high = static_cast<std::uint64_t>(_mm_extract_epi64(index, 1));
        output[0] = table[static_cast<std::uint32_t>(low)];
        output[1] = table[low >> 32];
        output[2] = table[static_cast<std::uint32_t>(high)];
        output[3] = table[high >> 32];
      }

      // Eight a turn, then four, then one at a time. (A gather instruction is slower
      // than the scalar loads, and combining the entries for one wide store too.)
      QUOR_AVX_TARGET inline void look_up(double* __restrict output, const double* __restrict input, double scale,
        double precision, const double* __restrict table, std::uint32_t last, std::int64_t size)
      {
        const __m256d scale4 = _mm256_set1_pd(scale);
        const __m256d precision4 = _mm256_set1_pd(precision);
        const __m128i last4 = _mm_set1_epi32(static_cast<int>(last));
        std::int64_t t = 0;
        for(; t + 8 <= size; t += 8)
        {
          look_up_four(output + t, input + t, scale4, precision4, table, last4);
          look_up_four(output + t + 4, input + t + 4, scale4, precision4, table, last4);
        }
        if(t + 4 <= size)
        {
          look_up_four(output + t, input + t, scale4, precision4, table, last4);
          t += 4;
        }
        for(; t < size; ++t)
        {
          output[t] = table[table_index::of(input[t], scale, precision, last)];
        }
      }
    }
#endif

    /// Shorter blocks take the one-at-a-time loop where the filter calls: no call, no
    /// vector set-up (what counts in one-sample blocks).
    constexpr std::int64_t shortest_vector_block = 4;

    /// output[t] = first[t] op second[t] at the widest width this processor runs.
    template<typename Op, typename T>
    void combine(T* __restrict output, const T* __restrict first, const T* __restrict second, std::int64_t size)
    {
#if QUOR_HAS_SSE2
      if constexpr(std::is_same_v<T, double>)
      {
        if(size >= shortest_vector_block)
        {
#if QUOR_HAS_AVX
          if(avx_available())
          {
            return avx::arrays<Op>(output, first, second, size);
          }
#endif
          return sse2::arrays<Op>(output, first, second, size);
        }
      }
#endif
      for(std::int64_t t = 0; t < size; ++t)
      {
        output[t] = Op::one(first[t], second[t]);
      }
    }

    /// output[t] = first op second[t] at the widest width this processor runs.
    template<typename Op, typename T>
    void combine_constant(T* __restrict output, T first, const T* __restrict second, std::int64_t size)
    {
#if QUOR_HAS_SSE2
      if constexpr(std::is_same_v<T, double>)
      {
        if(size >= shortest_vector_block)
        {
#if QUOR_HAS_AVX
          if(avx_available())
          {
            return avx::constant<Op>(output, first, second, size);
          }
#endif
          return sse2::constant<Op>(output, first, second, size);
        }
      }
#endif
      for(std::int64_t t = 0; t < size; ++t)
      {
        output[t] = Op::one(first, second[t]);
      }
    }

    /// output[t] = gain * input[t]
    template<typename T>
    void scale(T* __restrict output, const T* __restrict input, T gain, std::int64_t size)
    {
      combine_constant<Multiply>(output, gain, input, size);
    }

    /// output[t] = 1 - input[t]
    template<typename T>
    void one_minus(T* __restrict output, const T* __restrict input, std::int64_t size)
    {
      combine_constant<Subtract>(output, T(1), input, size);
    }

    /// output[t] = first[t] + second[t]
    template<typename T>
    void add(T* __restrict output, const T* __restrict first, const T* __restrict second, std::int64_t size)
    {
      combine<Add>(output, first, second, size);
    }

    /// output[t] = first[t] * second[t]
    template<typename T>
    void multiply(T* __restrict output, const T* __restrict first, const T* __restrict second, std::int64_t size)
    {
      combine<Multiply>(output, first, second, size);
    }

    /// output[t] = first[t] * second[t] where that is a finite number, +0 where not.
    template<typename T>
    void multiply_finite(T* __restrict output, const T* __restrict first, const T* __restrict second, std::int64_t size)
    {
      combine<FiniteMultiply>(output, first, second, size);
    }

    /// output[t] = table[i] for the index i of input[t]: position = (scale * input[t]) *
    /// precision, the table_index rule with `last` the table's last index. So positions
    /// of -1 or less (beyond the end as unsigned numbers), at or past the end, and those
    /// that are not a number or too large to convert read the last entry; a position in
    /// (-1, 0) truncates to 0.
    template<typename T>
    void look_up(T* __restrict output, const T* __restrict input, double scale, double precision,
      const double* __restrict table, std::uint32_t last, std::int64_t size)
    {
#if QUOR_HAS_SSE2
      if constexpr(std::is_same_v<T, double>)
      {
        if(size >= shortest_vector_block)
        {
#if QUOR_HAS_AVX
          if(avx_available())
          {
            return avx::look_up(output, input, scale, precision, table, last, size);
          }
#endif
          return sse2::look_up(output, input, scale, precision, table, last, size);
        }
      }
#endif
      for(std::int64_t t = 0; t < size; ++t)
      {
        output[t] = static_cast<T>(table[table_index::of(static_cast<double>(input[t]), scale, precision, last)]);
      }
    }
  }
}

#endif
