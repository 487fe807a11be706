// The component's state: the same 68 bytes as the controller's, enough on its
// own to bring every setting back, and read by setComponentState to bring the
// controller up to date. Projects that hold only the controller's state still load.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using ComponentStateTest = Vst3EffectTest;

std::vector<uint8_t> ComponentState(Vst3TestEffect& effect) {
  MemoryStream stream;
  if (effect.component->getState(&stream) != kResultOk) return {};
  return stream.Bytes();
}

// The 68 bytes an instance at these plain values and this bypass flag saves.
std::vector<uint8_t> StateOf(const std::vector<double>& values, int32_t bypass) {
  std::vector<uint8_t> bytes(values.size() * 8 + 4);
  std::memcpy(bytes.data(), values.data(), values.size() * 8);
  for (int i = 0; i < 4; ++i) {
    bytes[values.size() * 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(bypass >> (8 * i));
  }
  return bytes;
}

const std::vector<double> kOtherValues = {50.0, 20.0, 30.0, 40.0, 60.0, -45.0, 5.0, -1.0};

// Moves `effect` away from its defaults and bypasses it, through the processor.
void EditAndBypass(Vst3TestEffect& effect) {
  MemoryStream source(StateOf(kOtherValues, 1));
  ASSERT_EQ(effect.controller->setControllerState(&source), kResultOk);
}

TEST_F(ComponentStateTest, CarriesTheControllersBytes) {
  EXPECT_EQ(ComponentState(*effect_), effect_->ControllerState());
  EditAndBypass(*effect_);
  EXPECT_EQ(ComponentState(*effect_), StateOf(kOtherValues, 1));
  EXPECT_EQ(ComponentState(*effect_), effect_->ControllerState());
  // A host writes it after its own header, never over it.
  MemoryStream stream;
  uint8_t header[48] = {};
  stream.write(header, 48, nullptr);
  ASSERT_EQ(effect_->component->getState(&stream), kResultOk);
  EXPECT_EQ(stream.Bytes().size(), 48u + 68u);
}

// Each way a host may bring a saved instance back, into a fresh instance.
TEST_F(ComponentStateTest, EveryRestorePathBringsBackEveryValueAndTheBypass) {
  EditAndBypass(*effect_);
  const std::vector<uint8_t> saved = ComponentState(*effect_);
  const std::vector<double> expected = effect_->NormalizedValues();
  struct Path {
    const char* name;
    bool component, sync_controller, controller;
  };
  for (const Path& path : {Path{"component only", true, false, false},
                           Path{"component, then the controller synced", true, true, false},
                           Path{"controller synced only", false, true, false},
                           Path{"controller only (older projects)", false, false, true}}) {
    Vst3TestEffect fresh(Factory());
    ASSERT_TRUE(fresh.Valid());
    fresh.Prepare();
    MemoryStream stream(saved);
    if (path.component) {
      ASSERT_EQ(fresh.component->setState(&stream), kResultOk) << path.name;
      stream.Rewind();
    }
    if (path.sync_controller) {
      ASSERT_EQ(fresh.controller->setComponentState(&stream), kResultOk) << path.name;
      stream.Rewind();
    }
    if (path.controller) {
      ASSERT_EQ(fresh.controller->setControllerState(&stream), kResultOk) << path.name;
    }
    EXPECT_EQ(fresh.NormalizedValues(), expected) << path.name;
    EXPECT_EQ(fresh.controller->getParamNormalized(kBypassId), 1.0) << path.name;
    EXPECT_EQ(ComponentState(fresh), saved) << path.name;
  }
}

TEST_F(ComponentStateTest, AShortComponentStateTakesWhatArrivedAndAnswersFalse) {
  const std::vector<uint8_t> full = StateOf(kOtherValues, 1);
  MemoryStream stream(std::vector<uint8_t>(full.begin(), full.begin() + 20));
  EXPECT_EQ(effect_->component->setState(&stream), kResultFalse);
  // Two whole values arrived; the third was cut off and keeps its live value.
  const std::vector<double> now = effect_->NormalizedValues();
  EXPECT_NEAR(effect_->controller->normalizedParamToPlain(1, now[1]), 20.0, 1e-9);
  EXPECT_NEAR(effect_->controller->normalizedParamToPlain(2, now[2]), 10.0, 1e-9);
  EXPECT_EQ(effect_->controller->getParamNormalized(kBypassId), 0.0);
}

}  // namespace
}  // namespace vst3test
