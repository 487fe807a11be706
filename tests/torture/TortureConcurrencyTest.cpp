// Torture with several threads at once: instances made and destroyed on many
// threads, and a user-interface thread changing parameters and state while the
// audio thread processes, so that the gain table keeps rebuilding.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "effect/BrindleParameters.h"
#include "tests/torture/TortureSupport.h"

namespace torture {
namespace {

// Puts the plug-ins under several threads at once, for each hosted plug-in in turn. One test gives
// every worker thread its own instances to set up, automate, run and destroy. The other shares a
// single instance: the test's own thread runs the blocks while a second thread keeps calling
// ChangeFromAnotherThread until an atomic flag stops it. Threads share only the effect, atomics
// and the global counters, since each has its own generator, signal and runner. Both tests join
// their threads before reading the results.
class TortureThreads : public ::testing::TestWithParam<HostedPlugin> {
 protected:
  uint32_t Seed(uint32_t base) const {
    // Offsets the base by format and by the low byte of the plug-in's id, so runs are repeatable
    // yet differ between plug-ins. Base 302 for a VST3 plug-in whose low byte is 5 gives 302 +
    // 1000 + 500 = 1802.
    return base + (GetParam().format == Interface::kVst2 ? 0 : 1000) +
           static_cast<uint32_t>(GetParam().plugin->unique_id & 0xFF) * 100;
  }
};

TEST_P(TortureThreads, CreatesProcessesAndDestroysInstancesOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kInstancesPerThread = 5;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the rest is by
    // reference, which holds only because the threads are joined before those locals end.
    threads.emplace_back([&, t] {
      std::mt19937 random(Seed(100 + t));
      SignalSource source(Seed(200 + t));
      BlockRunner runner;
      for (int i = 0; i < kInstancesPerThread; ++i) {
        std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
        Count().instances.fetch_add(1, std::memory_order_relaxed);
        effect->Setup(RandomRate(random), 1024, true);
        for (int b = 0; b < 8; ++b) {
          effect->Automate(std::uniform_int_distribution<int>(0, 7)(random),
                           RandomNormalized(random));
          Count().automation_events.fetch_add(1, std::memory_order_relaxed);
          // The sizes run 1, 132, 263 up to 918 for b = 7, so they stay within the 1024 frames
          // announced to Setup.
          runner.Run(*effect, source, 1 + (b * 131) % 1024, SampleFormat::kDouble, "threaded");
        }
        // HasFailure looks at the whole test, so one thread's failure may be counted by others
        // too; only zero or not zero matters.
        if (::testing::Test::HasFailure()) failures.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// The user-interface thread's side: VST2 automation, text entry and program
// changes from outside the audio thread; VST3 state restores and value reads
// from the controller; CLAP state loads, value reads and texts. Slope and Softness come up often: each change restarts the
// gain-table rebuild.
void ChangeFromAnotherThread(HostedEffect& effect, Interface kind, std::mt19937& random) {
  // Indices 6 and 7 each come up with chance 3/8, and 0 to 5 with 1/24 each.
  const int index = std::uniform_int_distribution<int>(0, 3)(random) == 0
                        ? std::uniform_int_distribution<int>(0, 5)(random)
                        : 6 + std::uniform_int_distribution<int>(0, 1)(random);
  const double value = RandomNormalized(random);
  if (kind == Interface::kVst2) {
    // The cast is unchecked, so `kind` must be the format the effect was made with.
    auto& vst2 = static_cast<Vst2Effect&>(effect).Instance();
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
      case 0: {
        std::string text = std::to_string(std::uniform_real_distribution<double>(-70, 120)(random));
        vst2.Call(vst2::op::kString2Parameter, index, 0, text.data());
        break;
      }
      case 1: {
        char display[64] = {};
        vst2.Call(vst2::op::kGetParamDisplay, index, 0, display);
        vst2.GetParameter(index);
        break;
      }
      case 2:
        vst2.Call(vst2::op::kSetProgram, 0, std::uniform_int_distribution<int>(0, 1)(random));
        Count().preset_switches.fetch_add(1, std::memory_order_relaxed);
        break;
      // Draws 3, 4 and 5 all land here, so half of the VST2 changes are plain parameter sets.
      default:
        vst2.SetParameter(index, static_cast<float>(value));
        break;
    }
  } else if (kind == Interface::kVst3) {
    auto& vst3 = static_cast<Vst3Effect&>(effect).Instance();
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: {
        // Slope and Softness to new plain values.
        const double slope = std::uniform_real_distribution<double>(1.0, 10.0)(random);
        const double softness = std::uniform_real_distribution<double>(-4.0, 0.0)(random);
        // The inner call puts the slope into the state just read and the outer one adds the
        // softness, so a single SetState brings both changes.
        vst3.SetState(WithPlainValue(effect, WithPlainValue(effect, vst3.GetState(), kSlope, slope),
                                     kSoftness, softness));
        Count().state_round_trips.fetch_add(1, std::memory_order_relaxed);
        break;
      }
      case 1: {
        vst3::String128 text = {};
        vst3.controller->getParamStringByValue(static_cast<vst3::ParamID>(index), value, text);
        vst3.controller->getParamNormalized(static_cast<vst3::ParamID>(index));
        break;
      }
      default:
        vst3.controller->setParamNormalized(static_cast<vst3::ParamID>(index), value);
        break;
    }
  } else if (kind == Interface::kClap) {
    // The main thread's state loads, value reads and texts (automation travels
    // with the blocks in CLAP).
    auto& clap = static_cast<ClapEffect&>(effect).Instance();
    const clap::Id id = static_cast<clap::Id>(index);
    if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
      const double slope = std::uniform_real_distribution<double>(1.0, 10.0)(random);
      const double softness = std::uniform_real_distribution<double>(-4.0, 0.0)(random);
      clap.LoadState(WithPlainValue(effect, WithPlainValue(effect, clap.SaveState(), kSlope, slope),
                                    kSoftness, softness),
                     7);
      Count().state_round_trips.fetch_add(1, std::memory_order_relaxed);
    } else {
      clap.Text(id, clap.Value(id));
    }
  }
  Count().automation_events.fetch_add(1, std::memory_order_relaxed);
}

TEST_P(TortureThreads, ProcessesWhileAnotherThreadKeepsTheGainTableRebuilding) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  Count().instances.fetch_add(1, std::memory_order_relaxed);
  effect->Setup(48000, 8192, true);
  std::atomic<bool> done{false};
  std::atomic<long> changes{0};
  std::thread ui([&] {
    std::mt19937 random(Seed(300));
    while (!done.load()) {
      ChangeFromAnotherThread(*effect, GetParam().format, random);
      changes.fetch_add(1);
      std::this_thread::yield();
    }
  });
  std::mt19937 random(Seed(301));
  SignalSource source(Seed(302));
  BlockRunner runner;
  // A fatal assertion inside Run returns only from Run. The loop therefore checks for it and ends
  // normally, so that the flag is still set and the other thread joined; destroying a joinable
  // std::thread would terminate the program.
  for (int block = 0; block < 6000 && !HasFatalFailure(); ++block) {
    // The remainder keeps sizes between 1 and 2048, well under the announced 8192: a drawn 100
    // becomes 101 and a drawn 2048 becomes 1.
    const int frames = RandomBlockSize(random) % 2048 + 1;
    runner.Run(*effect, source, frames, SampleFormat::kDouble, "while rebuilding");
  }
  done.store(true);
  ui.join();
  EXPECT_GT(changes.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, TortureThreads, ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture
