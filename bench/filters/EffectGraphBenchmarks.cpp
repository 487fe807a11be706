// The effect's whole graph of twelve filters, wired by hand at the default settings and
// 44.1 kHz, beside one fused loop of the same arithmetic.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/filters/BlockSource.h"
#include "bench/filters/FusedReference.h"
#include "bench/filters/HandWiredEffectGraph.h"

namespace
{
  template<typename Processor>
  void run_blocks(benchmark::State& state, Processor& processor)
  {
    const std::int64_t size = state.range(0);
    BrindleBench::BlockSource source(size);
    std::vector<double> transient(static_cast<std::size_t>(size));
    std::vector<double> sustain(static_cast<std::size_t>(size));
    for(auto _ : state)
    {
      processor.process(source.next(), transient.data(), sustain.data(), size);
      benchmark::DoNotOptimize(transient.data());
      benchmark::DoNotOptimize(sustain.data());
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size);
  }

  void BM_EffectGraph(benchmark::State& state)
  {
    BrindleBench::HandWiredEffectGraph graph;
    run_blocks(state, graph);
  }

  void BM_FusedReference(benchmark::State& state)
  {
    BrindleBench::FusedReference fused;
    run_blocks(state, fused);
  }
}

BENCHMARK(BM_EffectGraph)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_FusedReference)->Arg(64)->Arg(512)->Arg(4096);
