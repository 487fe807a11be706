// Each filter of the library on its own, fed by an input endpoint (whose cost, measured
// alone as BM_InPointer, is included in every other figure).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/filters/BlockSource.h"
#include "bench/filters/EffectSettings.h"
#include "filters/core/InPointerFilter.h"
#include "filters/core/OneMinusFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/core/PipelineGlobalSinkFilter.h"
#include "filters/core/SumFilter.h"
#include "filters/core/VolumeFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainSwellFilter.h"
#include "filters/dynamic/PowerFilter.h"

namespace
{
  // Shared by the benchmarks below, so the single-filter figures use the same coefficients as the
  // fused loop's defaults.
  const BrindleBench::EffectSettings defaults = BrindleBench::default_effect_settings();

  /// Connects every input port of `filter` to one reader, sets all rates to 44.1 kHz
  /// and processes one block per iteration.
  void run_fed(benchmark::State& state, Quor::BaseFilter& filter)
  {
    const std::int64_t size = state.range(0);
    BrindleBench::BlockSource source(size);
    // Starts without data; set_pointer supplies a block before each process call. It is a local,
    // so the filter's connection to it is only good until this function returns.
    Quor::InPointerFilter<double> reader(nullptr, 1, 0, false);
    reader.set_input_sampling_rate(defaults.sampling_rate);
    filter.set_input_sampling_rate(defaults.sampling_rate);
    for(std::int32_t port = 0; port < filter.get_input_port_count(); ++port)
    {
      // Every port reads output 0 of the same reader, so a filter with several inputs sees
      // identical samples on each of them, whatever the ports mean to it.
      filter.set_input_port(port, &reader, 0);
    }
    for(auto _ : state)
    {
      reader.set_pointer(source.next(), size);
      // Only the filter is driven; it pulls the block through the reader, which is why the
      // reader's cost is part of the figure. Filter state is not reset between iterations.
      filter.process(size);
      // Makes the compiler treat memory as observed, so the filter's writes to its buffers cannot
      // be dropped as unused.
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size);
  }

  void BM_InPointer(benchmark::State& state)
  {
    const std::int64_t size = state.range(0);
    BrindleBench::BlockSource source(size);
    Quor::InPointerFilter<double> reader(nullptr, 1, 0, false);
    reader.set_input_sampling_rate(defaults.sampling_rate);
    for(auto _ : state)
    {
      reader.set_pointer(source.next(), size);
      // Nothing is connected downstream, so the reader is driven directly. Subtract this figure
      // from another at the same block size to estimate that filter's own cost.
      reader.process(size);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size);
  }

  void BM_OutPointer(benchmark::State& state)
  {
    std::vector<double> output(static_cast<std::size_t>(state.range(0)));
    Quor::OutPointerFilter<double> writer(nullptr, 1, 0, false);
    const std::int64_t size = state.range(0);
    BrindleBench::BlockSource source(size);
    Quor::InPointerFilter<double> reader(nullptr, 1, 0, false);
    reader.set_input_sampling_rate(defaults.sampling_rate);
    writer.set_input_sampling_rate(defaults.sampling_rate);
    writer.set_input_port(0, &reader, 0);
    for(auto _ : state)
    {
      reader.set_pointer(source.next(), size);
      // Both ends are given their pointers again for every block: the input moves through the
      // signal while the output returns to the start of the same buffer, which holds exactly one
      // block.
      writer.set_pointer(output.data(), size);
      writer.process(size);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size);
  }

  void BM_PipelineGlobalSink(benchmark::State& state)
  {
    const std::int64_t size = state.range(0);
    BrindleBench::BlockSource source(size);
    Quor::InPointerFilter<double> reader(nullptr, 1, 0, false);
    Quor::PipelineGlobalSinkFilter sink;
    // The sink has no port connection here; registering the reader is what makes the sink's
    // process call reach it.
    sink.add_filter(&reader);
    reader.set_input_sampling_rate(defaults.sampling_rate);
    sink.set_input_sampling_rate(defaults.sampling_rate);
    for(auto _ : state)
    {
      reader.set_pointer(source.next(), size);
      sink.process(size);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size);
  }

  void BM_VolumeFilter(benchmark::State& state)
  {
    Quor::VolumeFilter<double> filter(1);
    // The same factor the fused loop applies to the slow envelope before adding it to the fast
    // one.
    filter.set_volume(-1.0);
    run_fed(state, filter);
  }

  void BM_OneMinusFilter(benchmark::State& state)
  {
    Quor::OneMinusFilter<double> filter(1);
    run_fed(state, filter);
  }

  void BM_SumFilter(benchmark::State& state)
  {
    Quor::SumFilter<double> filter;
    run_fed(state, filter);
  }

  void BM_PowerFilter(benchmark::State& state)
  {
    Quor::PowerFilter<double> filter(1);
    // About 0.99773 at 44.1 kHz: exp(-1000 / (44100 * 10)).
    filter.set_memory(defaults.memory);
    run_fed(state, filter);
  }

  void BM_AttackReleaseFilter(benchmark::State& state)
  {
    Quor::AttackReleaseFilter<double> filter(1);
    // The fast attack is 10 % of 10 ms, so its factor is exp(-1 / 44.1), about 0.978, against
    // about 0.9977 for the release.
    filter.set_attack(defaults.fast_attack);
    filter.set_release(defaults.fast_release);
    run_fed(state, filter);
  }

  void BM_GainSwellFilterTable(benchmark::State& state)
  {
    Quor::GainSwellFilter<double> filter(1, 262144, 64);
    filter.set_threshold(defaults.threshold);
    filter.set_ratio(defaults.ratio);
    filter.set_softness(defaults.softness);
    // Must follow the last setter. Blocks timed while a rebuild is still running would mix in the
    // direct curve evaluation that the next benchmark measures.
    filter.wait_for_rebuild();
    run_fed(state, filter);
  }

  /// What a sample costs while a rebuild runs: the curve evaluated directly.
  void BM_GainSwellCurveEvaluation(benchmark::State& state)
  {
    // Built with 1 where the table benchmark passes 262144, because this loop calls gain_at for
    // each sample and never runs process.
    Quor::GainSwellFilter<double> filter(1, 1, 64);
    filter.set_ratio(defaults.ratio);
    filter.set_softness(defaults.softness);
    filter.wait_for_rebuild();
    const std::int64_t size = state.range(0);
    BrindleBench::BlockSource source(size);
    for(auto _ : state)
    {
      const double* block = source.next();
      double sum = 0;
      for(std::int64_t k = 0; k < size; ++k)
      {
        // The magnitude keeps the argument from going negative, and the sum gives every call a
        // used result, so the compiler cannot remove the evaluation.
        sum += filter.gain_at(std::abs(block[k]) * 1000);
      }
      benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * size);
  }

  void BM_ApplyGainFilter(benchmark::State& state)
  {
    // Gain and signal both come from the same reader through run_fed, so this times the
    // multiplication and not a meaningful gain.
    Quor::ApplyGainFilter<double> filter(2);
    run_fed(state, filter);
  }
}

// The sizes match those of the whole-graph benchmarks, so figures can be compared at equal block
// length.
BENCHMARK(BM_InPointer)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_OutPointer)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PipelineGlobalSink)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_VolumeFilter)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_OneMinusFilter)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SumFilter)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PowerFilter)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_AttackReleaseFilter)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_GainSwellFilterTable)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_GainSwellCurveEvaluation)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_ApplyGainFilter)->Arg(64)->Arg(512)->Arg(4096);
