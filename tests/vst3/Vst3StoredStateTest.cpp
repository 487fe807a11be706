// State saved by an earlier build loads into this one with the same values and
// the same sound. The fixtures (tests/vst3/fixtures) were saved by the build of
// commit e2e444e, the last before the module offered more than one plug-in,
// through this test host: Brindle at Power 50, Attack 20, Attack Ratio 30,
// Release 40, Release Ratio 60, Threshold -45, Slope 5, Softness -1, bypassed
// (its component state, 68 bytes); and what a fresh instance of that build,
// restored from it as Ardour restores, bypass switched off, rendered of
// BurstSignal(2048) in blocks of 512 at 48 kHz, 32-bit (interleaved float32,
// transient then sustain).

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream file(std::string(BRINDLE_VST3_FIXTURES) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using StoredStateTest = Vst3ModuleTest;

TEST_F(StoredStateTest, TheFirstBrindlesStateFromBeforeTheFamilyLoadsWithItsValuesAndSound) {
  const std::vector<uint8_t> saved = Fixture("baseline-e2e444e-state.bin");
  const std::vector<uint8_t> render = Fixture("baseline-e2e444e-render.f32");
  ASSERT_EQ(saved.size(), 68u);
  ASSERT_EQ(render.size(), 2048u * 2 * 4);

  // Restored the way Ardour restores it, and the way older projects hold it
  // (the controller's state alone).
  for (bool controller_only : {false, true}) {
    SCOPED_TRACE(controller_only ? "controller only" : "component, then the controller synced");
    Vst3TestEffect effect(Factory());
    ASSERT_TRUE(effect.Valid());
    effect.Prepare();
    MemoryStream stream(saved);
    if (controller_only) {
      ASSERT_EQ(effect.controller->setControllerState(&stream), kResultOk);
    } else {
      ASSERT_EQ(effect.component->setState(&stream), kResultOk);
      stream.Rewind();
      ASSERT_EQ(effect.controller->setComponentState(&stream), kResultOk);
    }
    // The same values: saved again, byte for byte what was loaded.
    EXPECT_EQ(effect.ComponentState(), saved);
    EXPECT_EQ(effect.ControllerState(), saved);
    EXPECT_EQ(effect.controller->getParamNormalized(kBypassId), 1.0);
    for (ParamID id = 0; id < 8; ++id) {
      double stored = 0.0;
      std::memcpy(&stored, saved.data() + 8 * id, 8);
      EXPECT_NEAR(effect.controller->normalizedParamToPlain(id, effect.controller->getParamNormalized(id)),
                  stored, 1e-9)
          << id;
    }

    // The same sound, once the restored settings' gain table is in.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    TestParameterChanges off;
    off.Add(kBypassId, 0.0);
    const std::vector<float> input = ToFloat(BurstSignal(2048));
    std::vector<float> out0, out1;
    for (size_t at = 0; at < input.size(); at += 512) {
      const std::vector<float> block(input.begin() + static_cast<long>(at),
                                     input.begin() + static_cast<long>(at + 512));
      ASSERT_EQ(effect.Process32(block, out0, out1, at == 0 ? &off : nullptr), kResultOk);
      for (size_t i = 0; i < 512; ++i) {
        float expected[2];
        std::memcpy(expected, render.data() + 8 * (at + i), 8);
        ASSERT_NEAR(out0[i], expected[0], 1e-6) << "transient, sample " << at + i;
        ASSERT_NEAR(out1[i], expected[1], 1e-6) << "sustain, sample " << at + i;
      }
    }
  }
}

}  // namespace
}  // namespace vst3test
