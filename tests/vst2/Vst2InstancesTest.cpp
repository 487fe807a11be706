// Many instances, one after another, side by side, and created and closed on
// several threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "tests/hosts/vst2/Vst2TestHost.h"

namespace vst2test {
namespace {

// Opens an instance, runs a few blocks and checks the split on the way.
bool Exercise(Vst2Instance& instance, int blocks) {
  instance.Start(48000.0f, 128);
  std::vector<float> in(128), out0(128), out1(128);
  for (int b = 0; b < blocks; ++b) {
    // Every 17th sample is a peak of 0.9, about -1 dB, and the others lie at -40 dB, on either
    // side of the default threshold of -30. Adding b moves the peaks from block to block.
    for (int i = 0; i < 128; ++i) in[static_cast<size_t>(i)] = (i + b) % 17 == 0 ? 0.9f : 0.01f;
    float* ins[] = {in.data()};
    float* outs[] = {out0.data(), out1.data()};
    instance.Record()->process_replacing(instance.Record(), ins, outs, 128);
    for (int i = 0; i < 128; ++i) {
      const size_t k = static_cast<size_t>(i);
      // The two outputs must add up to the input. The comparison is negated so that a NaN counts
      // as a failure as well.
      if (!(std::abs(out0[k] + out1[k] - in[k]) < 1e-5f)) return false;
    }
    // Set after the block, so the next one runs with the changed value. Four blocks touch
    // parameters 0 to 3.
    instance.SetParameter(b % 8, 0.1f * static_cast<float>(b % 10));
  }
  return true;
}

TEST(Vst2Instances, OpenAndCloseManyInTurn) {
  ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
  for (int i = 0; i < 40; ++i) {
    // Even turns use one exported entry name and odd turns the other; both must give a working
    // instance. It is destroyed at the end of each turn, before the next is created.
    Vst2Instance instance(BrindleModule().Entry(i % 2 == 0 ? "VSTPluginMain" : "main"));
    ASSERT_TRUE(instance.Valid());
    ASSERT_TRUE(Exercise(instance, 4));
  }
}

TEST(Vst2Instances, ManyLiveSideBySide) {
  ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
  std::vector<std::unique_ptr<Vst2Instance>> instances;
  for (int i = 0; i < 24; ++i) {
    instances.push_back(std::make_unique<Vst2Instance>(BrindleModule().Entry()));
    ASSERT_TRUE(instances.back()->Valid());
    instances.back()->Start();
  }
  // Each keeps its own state.
  for (size_t i = 0; i < instances.size(); ++i)
    instances[i]->SetParameter(5, static_cast<float>(i) / 32.0f);
  // Reading starts only after every instance has been written. With shared state, all would answer
  // the last value, 23/32.
  for (size_t i = 0; i < instances.size(); ++i)
    EXPECT_NEAR(instances[i]->GetParameter(5), static_cast<float>(i) / 32.0f, 1e-6f);
  // Closed in an order other than creation.
  for (size_t i = 0; i < instances.size(); i += 2) instances[i]->Close();
  // Instances closed above are no longer valid and are skipped. The rest must still run with their
  // neighbours gone.
  for (auto& instance : instances) {
    if (instance->Valid()) {
      ASSERT_TRUE(Exercise(*instance, 2));
    }
  }
}

TEST(Vst2Instances, CreatedAndClosedOnSeveralThreadsAtOnce) {
  ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
  const vst2::EntryProc entry = BrindleModule().Entry();
  std::atomic<int> failures{0};
  // Holds the threads until all eight exist, so that their creating and closing overlaps.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 10; ++i) {
        Vst2Instance instance(entry);
        // Failures are counted here and checked after the joins, since an ASSERT inside the lambda
        // would leave only the lambda. Each instance runs 2 to 4 blocks.
        if (!instance.Valid() || !Exercise(instance, 2 + (t + i) % 3)) failures.fetch_add(1);
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(Vst2Instances, OneInstanceProcessedWhileItsParametersChangeElsewhere) {
  ASSERT_TRUE(BrindleModule().Loaded()) << BrindleModule().Error();
  Vst2Instance instance(BrindleModule().Entry());
  ASSERT_TRUE(instance.Valid());
  instance.Start(44100.0f, 256);
  std::atomic<bool> done{false};
  // The host's user-interface thread: automation, texts, programs, chunks.
  std::thread ui([&] {
    int round = 0;
    while (!done.load()) {
      instance.SetParameter(round % 8, static_cast<float>(round % 11) / 10.0f);
      instance.Text(vst2::op::kGetParamDisplay, round % 8);
      // Switches between programs 0 and 1 every 50 rounds, while the chunk below is fetched every
      // 70, so the two mix in changing order.
      if (round % 50 == 0) instance.Dispatch(vst2::op::kSetProgram, 0, (round / 50) % 2);
      if (round % 70 == 0) {
        void* chunk = nullptr;
        instance.Dispatch(vst2::op::kGetChunk, 1, 0, &chunk);
      }
      ++round;
    }
  });
  std::vector<float> in(256, 0.3f), out0(256), out1(256);
  // Collected rather than asserted inside the loop: returning early would destroy a thread that is
  // still joinable, which ends the process.
  bool split_holds = true;
  for (int block = 0; block < 400; ++block) {
    float* ins[] = {in.data()};
    float* outs[] = {out0.data(), out1.data()};
    instance.Record()->process_replacing(instance.Record(), ins, outs, 256);
    for (size_t i = 0; i < 256; ++i) split_holds = split_holds && std::abs(out0[i] + out1[i] - 0.3f) < 1e-5f;
  }
  // Must come before the join, or the other thread would never leave its loop.
  done.store(true);
  ui.join();
  EXPECT_TRUE(split_holds);
}

}  // namespace
}  // namespace vst2test
