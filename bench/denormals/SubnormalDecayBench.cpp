// The cost of a block of silence after a loud burst, taken at the point where
// the effect's recursions (power estimate and both envelopes) have decayed into
// subnormal numbers, against a block of ordinary input. Each run of the
// silent block starts from the same state: the effect is reset and fed the burst
// and the decay again with the timer stopped.
#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "effect/BrindleDescription.h"
#include "framework/plug/IPlugBase.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 4096;
constexpr int kBurst = 4800;
// At the default 10 ms power and release times the recursions lose a factor
// exp(-1000 / (10 * 48000)) per sample. After 345000 samples of silence the
// power estimate (from about 1/3) is near 1e-313 and the envelopes, which trail
// it, near 1e-310: both below the smallest normal double (2.2e-308), and still
// above the smallest subnormal (4.9e-324) at the end of the measured block.
constexpr int kDecay = 345000;

class Effect {
 public:
  Effect() : plug_(plug::CreatePlug(kBrindleDescription)), in_(kBlock), out0_(kBlock), out1_(kBlock) {
    plug_->SetSampleRate(kRate);
    plug_->SetBlockSize(kBlock);
    plug_->NotifyAllParameters();
    plug_->ResetFromHost();
  }
  void Process(int frames) {
    double* ins[] = {in_.data()};
    double* outs[] = {out0_.data(), out1_.data()};
    plug_->ProcessDouble(ins, outs, frames);
  }
  // Resets, plays the burst and lets it decay to the subnormal range.
  void Prepare(std::mt19937& random, int decay = kDecay) {
    plug_->ResetFromHost();
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int done = 0; done < kBurst; done += kBlock) {
      for (double& x : in_) x = noise(random);
      Process(std::min(kBlock, kBurst - done));
    }
    Silence();
    for (int done = 0; done < decay; done += kBlock) Process(std::min(kBlock, decay - done));
  }
  void Silence() { std::fill(in_.begin(), in_.end(), 0.0); }
  void Noise(std::mt19937& random, double amplitude) {
    std::uniform_real_distribution<double> noise(-amplitude, amplitude);
    for (double& x : in_) x = noise(random);
  }
  double Probe() const { return out1_[kBlock - 1]; }

 private:
  std::unique_ptr<plug::IPlugBase> plug_;
  std::vector<double> in_, out0_, out1_;
};

// Flush-to-zero and denormals-are-zero for the guarded variant.
class FlushSubnormals {
 public:
  FlushSubnormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
  ~FlushSubnormals() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
};

void SilenceAfterBurst(benchmark::State& state, bool flush) {
  Effect effect;
  std::mt19937 random(1);
  const int decay = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    effect.Prepare(random, decay);
    state.ResumeTiming();
    if (flush) {
      FlushSubnormals guard;
      effect.Process(kBlock);
    } else {
      effect.Process(kBlock);
    }
    benchmark::DoNotOptimize(effect.Probe());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_SilenceAfterBurstSubnormal(benchmark::State& state) { SilenceAfterBurst(state, false); }
void BM_SilenceAfterBurstFlushed(benchmark::State& state) { SilenceAfterBurst(state, true); }

void BM_OrdinaryInput(benchmark::State& state) {
  Effect effect;
  std::mt19937 random(2);
  effect.Noise(random, 0.3);
  effect.Process(kBlock);
  for (auto _ : state) {
    effect.Process(kBlock);
    benchmark::DoNotOptimize(effect.Probe());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK(BM_OrdinaryInput)->Unit(benchmark::kMicrosecond);
// The argument is the length of the silence before the measured block; the
// default lands inside the subnormal stretch, the others show its edges.
BENCHMARK(BM_SilenceAfterBurstSubnormal)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Arg(kDecay - 45000)
    ->Arg(kDecay)
    ->Arg(kDecay + 5000);
BENCHMARK(BM_SilenceAfterBurstFlushed)->Unit(benchmark::kMicrosecond)->Iterations(40)->Arg(kDecay);

}  // namespace
