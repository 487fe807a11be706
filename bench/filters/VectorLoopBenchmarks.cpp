// The element-wise loops and the table lookup at each width on their own, without the
// graph around them: what the processor's vector width is worth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/filters/BlockSource.h"
#include "bench/filters/EffectSettings.h"
#include "filters/core/VectorLoops.h"
#include "filters/dynamic/GainSwellFilter.h"

namespace
{
  namespace loops = Quor::vector_loops;

  /// Runs `loop(output, first, second, size)` on blocks of the test signal; `first`
  /// trails `second` by one block.
  template<typename Loop>
  void run_loop(benchmark::State& state, Loop loop)
  {
    const std::int64_t size = state.range(0);
    BrindleBench::BlockSource source(size);
    std::vector<double> output(static_cast<std::size_t>(size));
    // Fetched before timing starts, so the first pass already has a previous block.
    const double* first = source.next();
    for(auto _ : state)
    {
      const double* second = source.next();
      loop(output.data(), first, second, size);
      // With blocks A, B, C the loop sees (A, B), then (B, C). A block must therefore stay
      // readable after the following call to next().
      first = second;
      // Keeps the compiler from carrying pending writes over into the next pass.
      benchmark::ClobberMemory();
    }
    // Counts samples, not calls, so rates compare across sizes: 1000 passes of 64 count as 64000.
    state.SetItemsProcessed(state.iterations() * size);
  }

  /// The effect's gain table at the default settings, and its inputs' scale.
  struct DefaultTable
  {
    Quor::GainSwellFilter<double> curve{1, 262144, 64};

    DefaultTable()
    {
      const BrindleBench::EffectSettings settings = BrindleBench::default_effect_settings();
      curve.set_threshold(settings.threshold);
      curve.set_ratio(settings.ratio);
      curve.set_softness(settings.softness);
      curve.wait_for_rebuild();
    }
  };

  // Times a table lookup on the current block; the previous block that run_loop also supplies is
  // ignored.
  template<typename LookUp>
  void run_look_up(benchmark::State& state, LookUp look_up)
  {
    // Built on first use, ahead of the timed loop, and kept for later runs, so no pass pays for
    // filling the table.
    static const DefaultTable table;
    const double scale = table.curve.get_inverse_threshold();
    const auto precision = static_cast<double>(table.curve.get_table_precision());
    const double* entries = table.curve.get_gain_table();
    // The highest valid index, not the entry count: a size of 1024 gives 1023.
    const auto last = static_cast<std::uint32_t>(table.curve.get_table_size() - 1);
    run_loop(state, [&](double* output, const double*, const double* input, std::int64_t size) {
      look_up(output, input, scale, precision, entries, last, size);
    });
  }

#if QUOR_HAS_SSE2
  // Uses the factor -1.0, the same one the graph applies to the slow envelope.
  void BM_ScaleSse2(benchmark::State& state)
  {
    run_loop(state, [](double* o, const double*, const double* b, std::int64_t n) { loops::sse2::constant<loops::Multiply>(o, -1.0, b, n); });
  }

  // Multiplies the previous block by the current one, so each result needs two array reads where
  // scaling needs one.
  void BM_MultiplySse2(benchmark::State& state)
  {
    run_loop(state, [](double* o, const double* a, const double* b, std::int64_t n) { loops::sse2::arrays<loops::Multiply>(o, a, b, n); });
  }

  void BM_LookUpSse2(benchmark::State& state)
  {
    run_look_up(state, loops::sse2::look_up);
  }
#endif

#if QUOR_HAS_AVX
  void BM_ScaleAvx(benchmark::State& state)
  {
    // Being compiled in does not mean the processor can run it: without this check an AVX
    // instruction would end the whole program. The return keeps the loop from being entered.
    if(!loops::avx_available())
    {
      state.SkipWithError("no AVX on this processor");
      return;
    }
    run_loop(state, [](double* o, const double*, const double* b, std::int64_t n) { loops::avx::constant<loops::Multiply>(o, -1.0, b, n); });
  }

  void BM_MultiplyAvx(benchmark::State& state)
  {
    if(!loops::avx_available())
    {
      state.SkipWithError("no AVX on this processor");
      return;
    }
    run_loop(state, [](double* o, const double* a, const double* b, std::int64_t n) { loops::avx::arrays<loops::Multiply>(o, a, b, n); });
  }

  // The processor check comes before run_look_up, so a skipped run does not build the table
  // either.
  void BM_LookUpAvx(benchmark::State& state)
  {
    if(!loops::avx_available())
    {
      state.SkipWithError("no AVX on this processor");
      return;
    }
    run_look_up(state, loops::avx::look_up);
  }
#endif
}

#if QUOR_HAS_SSE2
// At 8 bytes a sample the blocks take 512 bytes, 4 KiB and 32 KiB; the multiply at 4096 touches
// three such arrays, 96 KiB.
BENCHMARK(BM_ScaleSse2)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_MultiplySse2)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_LookUpSse2)->Arg(64)->Arg(512)->Arg(4096);
#endif
#if QUOR_HAS_AVX
// The sizes match the SSE2 runs, so each pair differs only in vector width.
BENCHMARK(BM_ScaleAvx)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_MultiplyAvx)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_LookUpAvx)->Arg(64)->Arg(512)->Arg(4096);
#endif
