// Validator-style torture through every module's binary interface, over every
// plug-in of each, on one thread.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tests/torture/TortureSupport.h"

namespace torture {
namespace {

// Drives hosted effects through creation, automation, state copies and preset switches that look
// random but repeat from run to run, since each test seeds its generator and signal from the
// plug-in and a base number. Every test calls Setup before the first block, with a maximum no
// smaller than the blocks that follow, and leaves the output checks to BlockRunner. A fatal
// assertion in Run returns from Run alone, so the longer loops ask HasFatalFailure before going
// on.
class Torture : public ::testing::TestWithParam<HostedPlugin> {
 protected:
  std::unique_ptr<HostedEffect> Make() {
    Count().instances.fetch_add(1, std::memory_order_relaxed);
    return MakeEffect(GetParam());
  }
  // The cast needs the formats numbered from 0 with the accumulating one last: VST2 draws from 0
  // to 2, the other interfaces from 0 to 1.
  SampleFormat RandomFormat(std::mt19937& random) {
    const int formats = GetParam().format == Interface::kVst2 ? 3 : 2;
    return static_cast<SampleFormat>(std::uniform_int_distribution<int>(0, formats - 1)(random));
  }
  // Needs at least one parameter, as the draw ends at the count minus 1. Indices can repeat within
  // a call, so some parameters may stay untouched.
  void AutomateRandomly(HostedEffect& effect, std::mt19937& random, int events) {
    for (int e = 0; e < events; ++e) {
      const int index = std::uniform_int_distribution<int>(0, effect.ParameterCount() - 1)(random);
      effect.Automate(index, RandomNormalized(random));
      Count().automation_events.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // The low byte of the id moves the seed in steps of 100, so bases below 100 don't overlap
  // between neighbouring bytes. For the id 0x79767030 the byte is 48: base 1 gives 4801 for VST2
  // and 5801 for the others.
  uint32_t Seed(uint32_t base) const {
    return base + (GetParam().format == Interface::kVst2 ? 0 : 1000) +
           static_cast<uint32_t>(GetParam().plugin->unique_id & 0xFF) * 100;
  }
};

TEST_P(Torture, CreatesAndDestroysManyInstancesOneAfterAnotherAndSideBySide) {
  std::mt19937 random(Seed(1));
  SignalSource source(Seed(2));
  BlockRunner runner;
  for (int i = 0; i < 16; ++i) {
    auto effect = Make();
    effect->Setup(RandomRate(random), 512, true);
    for (int b = 0; b < 3; ++b) runner.Run(*effect, source, 512, SampleFormat::kDouble, "fresh");
  }
  // Several alive at once, processed in turn, destroyed in an order of their own.
  std::vector<std::unique_ptr<HostedEffect>> alive;
  for (int i = 0; i < 8; ++i) {
    alive.push_back(Make());
    alive.back()->Setup(44100, 256, true);
  }
  for (int b = 0; b < 4; ++b)
    for (auto& effect : alive) runner.Run(*effect, source, 256, SampleFormat::kDouble, "side by side");
  // Unties the order of destruction from the order of creation, so no instance may rely on an
  // older or newer one going first.
  std::shuffle(alive.begin(), alive.end(), random);
  alive.clear();
  // Destroyed straight after a change that starts a gain-table rebuild.
  for (int i = 0; i < 6; ++i) {
    auto effect = Make();
    effect->Setup(48000, 64, true);
    effect->Automate(6, RandomNormalized(random));
    effect->Automate(7, RandomNormalized(random));
    runner.Run(*effect, source, 64, SampleFormat::kDouble, "rebuilding");
  }
}

TEST_P(Torture, RandomAutomationOfEveryParameterAtRandomBlockSizesAndRates) {
  std::mt19937 random(Seed(10));
  SignalSource source(Seed(11));
  BlockRunner runner;
  auto effect = Make();
  constexpr long kSamplesPerRate = 400000;
  for (int segment = 0; segment < 16 && !HasFatalFailure(); ++segment) {
    const double rate = RandomRate(random);
    const SampleFormat format = RandomFormat(random);
    // The same instance is set up again for each segment. 8192 is the largest size RandomBlockSize
    // gives and the length of the runner's buffers.
    effect->Setup(rate, 8192, format == SampleFormat::kDouble);
    Count().rate_changes.fetch_add(1, std::memory_order_relaxed);
    // Every parameter once after each reset, then at random.
    for (int index = 0; index < effect->ParameterCount(); ++index) {
      effect->Automate(index, RandomNormalized(random));
      Count().automation_events.fetch_add(1, std::memory_order_relaxed);
    }
    for (long done = 0; done < kSamplesPerRate && !HasFatalFailure();) {
      const int frames = RandomBlockSize(random);
      AutomateRandomly(*effect, random, std::uniform_int_distribution<int>(0, 3)(random));
      runner.Run(*effect, source, frames, format, "automation");
      done += frames;
    }
  }
}

TEST_P(Torture, StateSaveAndRestoreAtRandomValuesRestoresEveryParameterExactly) {
  std::mt19937 random(Seed(20));
  SignalSource source(Seed(21));
  BlockRunner runner;
  auto effect = Make();
  auto other = Make();
  effect->Setup(44100, 1024, true);
  other->Setup(96000, 1024, true);
  for (int round = 0; round < 40 && !HasFatalFailure(); ++round) {
    const int count = effect->ParameterCount();
    AutomateRandomly(*effect, random, count * 2);
    runner.Run(*effect, source, 128, SampleFormat::kDouble, "before save");
    std::vector<double> saved_values(count);
    // Read after the block and just before SaveState, with no automation between, so the values
    // and the state belong together.
    for (int i = 0; i < count; ++i) saved_values[i] = effect->Normalized(i);
    const std::vector<uint8_t> state = effect->SaveState();
    ASSERT_FALSE(state.empty());

    // Move everything away, then back.
    AutomateRandomly(*effect, random, count * 2);
    runner.Run(*effect, source, 128, SampleFormat::kDouble, "moved away");
    ASSERT_TRUE(effect->RestoreState(state)) << "round " << round;
    // This block comes before the comparison, so the restored values must also outlast processing.
    runner.Run(*effect, source, 128, SampleFormat::kDouble, "restored");
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(effect->Normalized(i), saved_values[i]) << "parameter " << i << ", round " << round;
    // Compared byte for byte, so a state may hold nothing that differs between two saves of equal
    // values.
    ASSERT_EQ(effect->SaveState(), state) << "round " << round;

    // The same state restores into another instance at another rate.
    ASSERT_TRUE(other->RestoreState(state));
    // No block has run on this instance since the restore, so the values must read back at once.
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(other->Normalized(i), saved_values[i]) << "parameter " << i << ", other instance";
    ASSERT_EQ(other->SaveState(), state);
    runner.Run(*other, source, 128, SampleFormat::kDouble, "restored elsewhere");
    Count().state_round_trips.fetch_add(2, std::memory_order_relaxed);

    // static_cast checks nothing at run time, so this test of the interface has to guard both
    // downcasts.
    if (GetParam().format == Interface::kVst2) {
      // The bank: both slots with their names, restored into the other instance.
      auto& vst2 = static_cast<Vst2Effect&>(*effect).Instance();
      auto& copy = static_cast<Vst2Effect&>(*other).Instance();
      const std::vector<uint8_t> bank = vst2.GetChunk(/*bank=*/true);
      ASSERT_GE(bank.size(), 8u);
      ASSERT_EQ(copy.SetChunk(/*bank=*/true, bank), 1) << "round " << round;
      ASSERT_EQ(copy.GetChunk(/*bank=*/true), bank) << "round " << round;
      Count().state_round_trips.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

TEST_P(Torture, SwitchesPresetsWhileProcessing) {
  std::mt19937 random(Seed(30));
  SignalSource source(Seed(31));
  BlockRunner runner;
  auto effect = Make();
  effect->Setup(48000, 2048, true);
  for (int block = 0; block < 600 && !HasFatalFailure(); ++block) {
    if (block % 3 == 0) {
      const int preset = std::uniform_int_distribution<int>(0, effect->PresetCount() - 1)(random);
      effect->SelectPreset(preset);
      Count().preset_switches.fetch_add(1, std::memory_order_relaxed);
      // Folds the size into 1 to 2048, the maximum given to Setup: 2047 becomes 2048, 2048 becomes
      // 1 and 3000 becomes 953.
      runner.Run(*effect, source, RandomBlockSize(random) % 2048 + 1, SampleFormat::kDouble,
                 "preset switch");
      // A negative answer skips the comparison; otherwise the chosen preset must still be current
      // after the block.
      if (effect->CurrentPreset() >= 0) {
        ASSERT_EQ(effect->CurrentPreset(), preset);
      }
    } else {
      AutomateRandomly(*effect, random, 2);
      runner.Run(*effect, source, RandomBlockSize(random) % 2048 + 1, SampleFormat::kDouble,
                 "between switches");
    }
  }
}

// GoogleTest needs unique names of letters, digits and underscores, so HostedName has to tell the
// same plug-in apart in different interfaces.
INSTANTIATE_TEST_SUITE_P(EveryPlugin, Torture, ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture
