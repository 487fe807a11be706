// Many instances, one after another, side by side, and created and closed on
// several threads at once; of every binary, and of all binaries in one process
// as a host that loads them all.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "tests/vst2/Vst2Plugins.h"

namespace vst2test {
namespace {

// Opens an instance, runs a few blocks and checks the parts on the way. The
// parameters it moves are the splitter's eight, which keep a shaper neutral.
bool Exercise(const PluginCase& c, Vst2Instance& instance, int blocks) {
  instance.Start(48000.0f, 128);
  ChannelBuffers<float> in(c.inputs, 128), out(c.outputs, 128);
  for (int b = 0; b < blocks; ++b) {
    for (int channel = 0; channel < c.inputs; ++channel) {
      for (int i = 0; i < 128; ++i)
        in[channel][static_cast<size_t>(i)] = (i + b + channel) % 17 == 0 ? 0.9f : 0.01f;
    }
    instance.Record()->process_replacing(instance.Record(), in.At(0), out.At(0), 128);
    if (!(LargestPartsError(c, in, out) < 1e-5)) return false;
    instance.SetParameter(b % 8, 0.1f * static_cast<float>(b % 10));
  }
  return true;
}

using Vst2Instances = ::testing::TestWithParam<PluginCase>;

TEST_P(Vst2Instances, OpenAndCloseManyInTurn) {
  Vst2Module* module = ModuleOfCase(GetParam());
  ASSERT_NE(module, nullptr);
  for (int i = 0; i < 40; ++i) {
    Vst2Instance instance(module->Entry(i % 2 == 0 ? "VSTPluginMain" : "main"));
    ASSERT_TRUE(instance.Valid());
    ASSERT_TRUE(Exercise(GetParam(), instance, 4));
  }
}

TEST_P(Vst2Instances, ManyLiveSideBySide) {
  Vst2Module* module = ModuleOfCase(GetParam());
  ASSERT_NE(module, nullptr);
  std::vector<std::unique_ptr<Vst2Instance>> instances;
  for (int i = 0; i < 24; ++i) {
    instances.push_back(std::make_unique<Vst2Instance>(module->Entry()));
    ASSERT_TRUE(instances.back()->Valid());
    instances.back()->Start();
  }
  // Each keeps its own state.
  for (size_t i = 0; i < instances.size(); ++i)
    instances[i]->SetParameter(5, static_cast<float>(i) / 32.0f);
  for (size_t i = 0; i < instances.size(); ++i)
    EXPECT_NEAR(instances[i]->GetParameter(5), static_cast<float>(i) / 32.0f, 1e-6f);
  // Closed in an order other than creation.
  for (size_t i = 0; i < instances.size(); i += 2) instances[i]->Close();
  for (auto& instance : instances) {
    if (instance->Valid()) {
      ASSERT_TRUE(Exercise(GetParam(), *instance, 2));
    }
  }
}

TEST_P(Vst2Instances, CreatedAndClosedOnSeveralThreadsAtOnce) {
  Vst2Module* module = ModuleOfCase(GetParam());
  ASSERT_NE(module, nullptr);
  const vst2::EntryProc entry = module->Entry();
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 10; ++i) {
        Vst2Instance instance(entry);
        if (!instance.Valid() || !Exercise(GetParam(), instance, 2 + (t + i) % 3)) failures.fetch_add(1);
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_P(Vst2Instances, OneInstanceProcessedWhileItsParametersChangeElsewhere) {
  const PluginCase& c = GetParam();
  Vst2Module* module = ModuleOfCase(c);
  ASSERT_NE(module, nullptr);
  Vst2Instance instance(module->Entry());
  ASSERT_TRUE(instance.Valid());
  instance.Start(44100.0f, 256);
  std::atomic<bool> done{false};
  // The host's user-interface thread: automation, texts, programs, chunks.
  std::thread ui([&] {
    int round = 0;
    while (!done.load()) {
      instance.SetParameter(round % 8, static_cast<float>(round % 11) / 10.0f);
      instance.Text(vst2::op::kGetParamDisplay, round % c.parameters);
      if (round % 50 == 0) instance.Dispatch(vst2::op::kSetProgram, 0, 0);
      if (round % 70 == 0) {
        // The core reads a bank's slots through the live values: while processing,
        // a block may hear another program in passing, which only the splitters'
        // programs leave adding up.
        const int32_t index = round % 140 == 0 && c.programs_add_up ? 0 : 1;
        instance.SetChunk(index, instance.GetChunk(index));
      }
      ++round;
    }
  });
  ChannelBuffers<float> in(c.inputs, 256, 0.3f), out(c.outputs, 256);
  bool parts_add_up = true;
  for (int block = 0; block < 400; ++block) {
    instance.Record()->process_replacing(instance.Record(), in.At(0), out.At(0), 256);
    parts_add_up = parts_add_up && LargestPartsError(c, in, out) < 1e-5;
  }
  done.store(true);
  ui.join();
  EXPECT_TRUE(parts_add_up);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst2Instances, ::testing::ValuesIn(PluginCases()), CaseName);

TEST(Vst2EveryBinary, InstancesOfAllBinariesLiveSideBySideInOneProcess) {
  std::vector<std::pair<const PluginCase*, std::unique_ptr<Vst2Instance>>> instances;
  for (int round = 0; round < 3; ++round) {
    for (const PluginCase& c : PluginCases()) {
      Vst2Module* module = ModuleOfCase(c);
      ASSERT_NE(module, nullptr);
      instances.emplace_back(&c, std::make_unique<Vst2Instance>(module->Entry()));
      ASSERT_TRUE(instances.back().second->Valid());
    }
  }
  for (auto& [c, instance] : instances) {
    EXPECT_EQ(instance->Text(vst2::op::kGetEffectName), c->name);
    ASSERT_TRUE(Exercise(*c, *instance, 3)) << c->name;
  }
}

}  // namespace
}  // namespace vst2test
