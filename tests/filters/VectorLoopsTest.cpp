// The element-wise loops and the table lookup at every width this processor runs,
// against one IEEE operation per element, at every length and alignment of a few
// vectors and their tails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "filters/core/VectorLoops.h"

namespace
{
  namespace loops = Quor::vector_loops;

  using Loop = std::function<void(double* output, const double* first, const double* second, std::int64_t size)>;
  using Reference = std::function<double(double first, double second)>;

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double smallest_subnormal = std::numeric_limits<double>::denorm_min();

  // Table of 64 entries at precision 4: levels 0 .. 15.75.
  constexpr std::uint32_t table_size = 64;
  // Together with look_up_scale this puts input x at table position 2x, since 0.5 x 4 = 2: 3.75
  // gives position 7.5 and reads entry 7.
  constexpr double precision = 4;
  constexpr double look_up_scale = 0.5;

  const std::vector<double>& table()
  {
    // Built on the first call and kept for the rest of the run, so the pointer that cases() takes
    // from data() stays valid inside the lambdas.
    static const std::vector<double> entries = [] {
      std::vector<double> values(table_size);
      for(std::uint32_t k = 0; k < table_size; ++k)
      {
        // Each entry holds a different number, so a wrong result tells which entry was read: 1007
        // means entry 7.
        values[k] = 1000 + k;
      }
      return values;
    }();
    return entries;
  }

  double table_entry(double input)
  {
    // The documented rule, written out: truncation toward zero, the last entry outside.
    const double position = (look_up_scale * input) * precision;
    // The negated test sends NaN to the last entry, because a comparison with NaN is false. The
    // lower bound is -1 and not 0 because truncation takes positions between -1 and 0 to entry 0:
    // input -0.49 gives -0.98 and reads 1000, while -0.5 gives -1 and reads 1063. The test has to
    // come before the cast below, which is undefined for a value that does not fit the integer
    // type.
    if(!(position > -1 && position < table_size))
    {
      return table().back();
    }
    return table()[static_cast<std::uint32_t>(position)];
  }

  /// Operands with the edge cases of IEEE arithmetic and of the table index, repeated
  /// with a shift so that every lane and tail position meets each of them.
  std::vector<double> operands(std::size_t count, std::size_t shift)
  {
    // For the table, 31.5, 31.99 and 32.0 give positions 63, 63.98 and 64, on both sides of the
    // upper limit, and the values around -0.5 do the same at the lower one.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.1, 3.75, -2.5e-3, 1e300, -1e300, 1e-310, -smallest_subnormal,
      inf, -inf, nan, 31.5, 31.99, 32.0, 40.0, -0.49, -0.5, -0.51, 4294967296.0, -2147483648.0, 1e10};
    const std::size_t n = sizeof(values) / sizeof(values[0]);
    std::vector<double> result(count);
    for(std::size_t k = 0; k < count; ++k)
    {
      // The step 7 shares no factor with the 24 values, so 24 consecutive elements meet each value
      // once. With shift 0 the first four are 0.0, 1e300, 31.5 and 4294967296.0. Adding or
      // removing values must keep n free of the factor 7.
      result[k] = values[(k * 7 + shift) % n];
    }
    return result;
  }

  // Compares bit patterns, so +0 and -0 count as different, which == would not notice. Two NaNs
  // match whatever their sign and payload bits.
  bool same(double a, double b)
  {
    if(std::isnan(a) || std::isnan(b))
    {
      return std::isnan(a) && std::isnan(b);
    }
    std::uint64_t bits_a = 0;
    std::uint64_t bits_b = 0;
    std::memcpy(&bits_a, &a, sizeof a);
    std::memcpy(&bits_b, &b, sizeof b);
    return bits_a == bits_b;
  }

  // The product where it is finite, +0 where not.
  double finite_product(double a, double b)
  {
    const double product = a * b;
    // 1e300 x 1e300 overflows and infinity x 0 is NaN, so both become +0. A product of -0 is
    // finite and keeps its sign.
    return std::isfinite(product) ? product : 0.0;
  }

  // Gives loops of one and two inputs the same shape: those with one input ignore `first`, and so
  // do their references.
  struct Case
  {
    std::string name;
    Loop loop;
    Reference reference;
  };

  // Names without a prefix go through the general functions; names with "sse2" or "avx" call that
  // width directly. The lambdas capture by value because they outlive this function's locals.
  std::vector<Case> cases()
  {
    const double gain = -0.75;
    const double* entries = table().data();
    std::vector<Case> all = {
      {"scale", [=](double* o, const double*, const double* b, std::int64_t n) { loops::scale(o, b, gain, n); },
        [=](double, double b) { return gain * b; }},
      {"one_minus", [](double* o, const double*, const double* b, std::int64_t n) { loops::one_minus(o, b, n); },
        [](double, double b) { return 1 - b; }},
      {"add", [](double* o, const double* a, const double* b, std::int64_t n) { loops::add(o, a, b, n); },
        [](double a, double b) { return a + b; }},
      {"multiply", [](double* o, const double* a, const double* b, std::int64_t n) { loops::multiply(o, a, b, n); },
        [](double a, double b) { return a * b; }},
      {"multiply_finite", [](double* o, const double* a, const double* b, std::int64_t n) { loops::multiply_finite(o, a, b, n); },
        finite_product},
      {"look_up", [=](double* o, const double*, const double* b, std::int64_t n) { loops::look_up(o, b, look_up_scale, precision, entries, table_size - 1, n); },
        [](double, double b) { return table_entry(b); }},
#if QUOR_HAS_SSE2
      {"sse2 scale", [=](double* o, const double*, const double* b, std::int64_t n) { loops::sse2::constant<loops::Multiply>(o, gain, b, n); },
        [=](double, double b) { return gain * b; }},
      {"sse2 add", [](double* o, const double* a, const double* b, std::int64_t n) { loops::sse2::arrays<loops::Add>(o, a, b, n); },
        [](double a, double b) { return a + b; }},
      {"sse2 multiply_finite", [](double* o, const double* a, const double* b, std::int64_t n) { loops::sse2::arrays<loops::FiniteMultiply>(o, a, b, n); },
        finite_product},
      {"sse2 look_up", [=](double* o, const double*, const double* b, std::int64_t n) { loops::sse2::look_up(o, b, look_up_scale, precision, entries, table_size - 1, n); },
        [](double, double b) { return table_entry(b); }},
#endif
    };
#if QUOR_HAS_AVX
    // QUOR_HAS_AVX only says that the code was compiled in. The processor has to be asked at run
    // time, since an AVX instruction it lacks would end the test program.
    if(loops::avx_available())
    {
      const std::vector<Case> avx = {
        {"avx one_minus", [](double* o, const double*, const double* b, std::int64_t n) { loops::avx::constant<loops::Subtract>(o, 1.0, b, n); },
          [](double, double b) { return 1 - b; }},
        {"avx multiply", [](double* o, const double* a, const double* b, std::int64_t n) { loops::avx::arrays<loops::Multiply>(o, a, b, n); },
          [](double a, double b) { return a * b; }},
        {"avx multiply_finite", [](double* o, const double* a, const double* b, std::int64_t n) { loops::avx::arrays<loops::FiniteMultiply>(o, a, b, n); },
          finite_product},
        {"avx look_up", [=](double* o, const double*, const double* b, std::int64_t n) { loops::avx::look_up(o, b, look_up_scale, precision, entries, table_size - 1, n); },
          [](double, double b) { return table_entry(b); }},
      };
      all.insert(all.end(), avx.begin(), avx.end());
    }
#endif
    return all;
  }

  TEST(VectorLoops, EveryWidthMatchesOneOperationPerElementAndWritesNothingElse)
  {
    // No reference yields this value for the operands used, so an element the loop skipped fails
    // the comparison as well.
    const double guard = -12345.5;
    for(const Case& c : cases())
    {
      for(std::size_t offset = 0; offset < 4; ++offset)
      {
        // Size 0 must write nothing. The sizes up to 21 cover several whole vectors of two and
        // four doubles with each possible tail.
        for(std::int64_t size = 0; size <= 21; ++size)
        {
          SCOPED_TRACE(c.name + ", offset " + std::to_string(offset) + ", size " + std::to_string(size));
          const auto count = static_cast<std::size_t>(size);
          // Inputs and output each start `offset` (or a different number of) doubles
          // into their arrays, so the loops see every alignment.
          const std::vector<double> first = operands(count + 3, offset);
          const std::vector<double> second = operands(count + 3, offset + 5);
          // The offset is at most 3, so at least five guards follow the block, more than one AVX
          // vector of four doubles written too far.
          std::vector<double> output(count + 8, guard);
          double* out = output.data() + offset;
          // The three starts vary separately: offset 0 starts the inputs at 1 and 3, offset 2 at 3
          // and 1. No start exceeds 3, which is why the inputs have three spare elements.
          c.loop(out, first.data() + (offset + 1) % 4, second.data() + (3 - offset), size);
          for(std::size_t k = 0; k < output.size(); ++k)
          {
            // With offset 2 and size 5 the loop owns elements 2 to 6; 0, 1 and 7 to 12 must still
            // hold the guard.
            if(k < offset || k >= offset + count)
            {
              ASSERT_EQ(output[k], guard) << "written outside at " << k;
              continue;
            }
            const std::size_t t = k - offset;
            // These starts repeat the ones passed to the loop and must change with them.
            const double a = first[(offset + 1) % 4 + t];
            const double b = second[3 - offset + t];
            const double expected = c.reference(a, b);
            ASSERT_TRUE(same(out[t], expected)) << "element " << t << " of " << a << ", " << b << ": " << out[t] << " instead of " << expected;
          }
        }
      }
    }
  }
}
