// A host's two threads at once: blocks with parameter changes on the audio
// thread while the user-interface thread reads and writes parameters and state.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ConcurrencyTest = Vst3EffectTest;

// Runs 300 audio blocks with parameter changes on a second thread while the test thread keeps
// reading and writing parameters and state. Both threads share the effect, and they report through
// atomics: done ends the interface loop and failures collects errors for one check after the join.
TEST_F(ConcurrencyTest, ProcessingWhileTheInterfaceThreadUsesTheController) {
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  const std::vector<float> input = ToFloat(BurstSignal(256));

  std::thread audio([&] {
    std::vector<float> out0, out1;
    for (int block = 0; block < 300; ++block) {
      TestParameterChanges changes;
      // Block 10 sends 1.0 and block 11 starts again at 0.0, so values stay normalised.
      changes.Add(static_cast<ParamID>(block % kEffectParameters), (block % 11) / 10.0);
      if (block % 50 == 0) changes.Add(kPresetId, 0.5);
      changes.Add(kBypassId, block % 7 == 0 ? 1.0 : 0.0);
      if (effect_->Process32(input, out0, out1, &changes) != kResultOk) ++failures;
    }
    done = true;
  });

  IEditController* controller = effect_->controller;
  TChar text[128];
  while (!done) {
    for (ParamID id = 0; id < kEffectParameters; ++id) {
      const double n = controller->getParamNormalized(id);
      // The negated form counts NaN as a failure too.
      if (!(n >= 0.0 && n <= 1.0)) ++failures;
      controller->getParamStringByValue(id, n, text);
      controller->setParamNormalized(id, n);
    }
    controller->getParamNormalized(kBypassId);
    MemoryStream state;
    if (controller->getControllerState(&state) != kResultOk || state.Bytes().size() != 68u) {
      ++failures;
    }
    // Saving left the position at the end.
    state.Rewind();
    if (controller->setControllerState(&state) != kResultOk) ++failures;
  }
  // Must precede the check and the end of the captured locals.
  audio.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vst3test
