// Host calls, programs and chunks among them, from a user-interface thread while
// the audio thread processes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/vst2/Vst2Programs.h"
#include "tests/framework/FakePlug.h"

namespace plug::testing {
namespace {

TEST(PlugConcurrency, ParameterStateAndPresetCallsRaceWithProcessing) {
  FakePlug plug;
  plug.DefinePreset("A", {0.1});
  plug.DefinePreset("B", {0.9});
  std::atomic<bool> done{false};
  std::atomic<bool> processed{false};
  std::thread audio([&] {
    std::vector<float> in(64, 0.5f), out0(64), out1(64);
    float* inputs[] = {in.data()};
    float* outputs[] = {out0.data(), out1.data()};
    while (!done.load()) {
      plug.ProcessFloat(inputs, outputs, 64, false);
      processed.store(true);
    }
  });
  // The race starts once the audio thread runs: on a loaded machine it may not
  // have been scheduled before the loop below ends.
  while (!processed.load()) std::this_thread::yield();
  StateChunk buffer;
  for (int i = 0; i < 2000; ++i) {
    plug.SetParameterFromHost(i % 8, (i % 10) / 10.0);
    plug.SetParameterFromEditor(i % 8, 0.3);
    StateChunk bank;
    WriteBankChunk(plug, bank);
    RestoreChunk(plug, bank.Data(), bank.Size(), true, buffer);
    ChangeProgram(plug, i % 2);
    plug.SetBlockSize(32 + i % 64);
    plug.ResetFromHost();
  }
  done = true;
  audio.join();
  EXPECT_GT(plug.pieces.size(), 0u);
}

}  // namespace
}  // namespace plug::testing
