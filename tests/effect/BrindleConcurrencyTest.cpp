// Parameter and preset changes from another thread while the effect processes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BrindleFixture.h"

namespace brindle_test {
namespace {

TEST(BrindleConcurrency, ChangesRaceWithProcessingAndTableRebuilds) {
  plug::HeadlessHost host(std::make_unique<Brindle>());
  Brindle& effect = *host.As<Brindle>();
  std::atomic<bool> done{false};
  std::thread audio([&] {
    const std::vector<double> input = TestSignal(256);
    std::vector<double> t(256), s(256);
    while (!done.load()) host.Process(input.data(), t.data(), s.data(), 256);
  });
  // The values run from 0.0 to 1.0 in steps of 0.1 over all eight parameters, with five resets
  // mixed in, at i = 0, 70, 140, 210 and 280.
  for (int i = 0; i < 300; ++i) {
    effect.SetParameterFromHost(i % 8, (i % 11) / 10.0);
    if (i % 50 == 0) effect.SelectPreset(i % 2);
    if (i % 70 == 0) effect.ResetFromHost();
  }
  // Waiting before `done` is set keeps the audio thread processing while the last table rebuild
  // finishes.
  effect.WaitForGainTable();
  done = true;
  audio.join();
  EXPECT_FALSE(effect.GainCurve().is_rebuild_running());
}

}  // namespace
}  // namespace brindle_test
