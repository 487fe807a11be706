// The effect's presets and saved state through the framework.
#include <gtest/gtest.h>

#include "BrindleFixture.h"

namespace brindle_test {
namespace {

// Plain values in parameter order, the same order in which the state stores them.
std::vector<double> Values(const plug::IPlugBase& plug) {
  std::vector<double> values;
  for (int i = 0; i < plug.ParameterCount(); ++i) values.push_back(plug.ParameterAt(i)->CurrentValue());
  return values;
}

const std::vector<double> kDefaults = {10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0};

TEST_F(OpenedBrindle, SelectingEitherPresetKeepsTheDefaults) {
  // Slot 1 comes first so that selecting 0 afterwards is a real change back.
  for (int slot : {1, 0}) {
    EXPECT_TRUE(effect.SelectPreset(slot));
    EXPECT_EQ(effect.CurrentPresetIndex(), slot);
    EXPECT_EQ(Values(effect), kDefaults);
  }
  // The value must also have reached the filter, not only the parameter.
  EXPECT_EQ(effect.GainCurve().get_ratio(), 2.0);
}

TEST_F(OpenedBrindle, FullStateAndBlockSizes) {
  plug::StateChunk program, block;
  ASSERT_TRUE(effect.SaveFullState(program));
  // An 8-byte header followed by the 64 bytes of the eight parameters, each a double.
  EXPECT_EQ(program.Size(), 72);
  ASSERT_TRUE(effect.SaveState(block));
  EXPECT_EQ(block.Size(), 64);
  const uint8_t header[] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_TRUE(std::equal(header, header + 8, program.Data()));
}

TEST_F(OpenedBrindle, StateRoundTripReachesTheFilters) {
  effect.SetParameterFromText(kAttack, "42");
  effect.SetParameterFromText(kThreshold, "-45.5");
  plug::StateChunk saved;
  ASSERT_TRUE(effect.SaveState(saved));

  plug::HeadlessHost other(std::make_unique<Brindle>());
  Brindle& restored = *other.As<Brindle>();
  // The result is the position after the last value read: 8 doubles of 8 bytes.
  EXPECT_EQ(restored.LoadState(saved, 0), 64);
  EXPECT_EQ(Values(restored), Values(effect));
  EXPECT_EQ(restored.SlowEnvelope().get_attack(), effect.SlowEnvelope().get_attack());
  EXPECT_EQ(restored.GainCurve().get_inverse_threshold(), effect.GainCurve().get_inverse_threshold());
}

TEST_F(OpenedBrindle, ShortAndOutOfRangeStateData) {
  plug::StateChunk chunk;
  chunk.PutDouble(55.0);  // Power; Attack is missing and becomes 0 raised to its minimum 1
  // Data that ends early is reported as -1, yet the values read until then stay applied.
  // Parameters after the missing one keep their defaults.
  EXPECT_EQ(effect.LoadState(chunk, 0), -1);
  EXPECT_EQ(Values(effect), (std::vector<double>{55.0, 1.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0}));
  EXPECT_EQ(effect.SlowEnvelope().get_attack(), std::exp(-1000.0 / (1.0 * 44100.0)));

  plug::StateChunk wild;
  // Each value ends at the nearest limit of its parameter: 1e9 for Attack becomes 100, and 50 for
  // Softness becomes 0.
  for (double v : {-1.0, 1e9, -1e9, 500.0, 0.0, 0.0, 1e300, 50.0}) wild.PutDouble(v);
  EXPECT_EQ(effect.LoadState(wild, 0), 64);
  EXPECT_EQ(Values(effect), (std::vector<double>{0.0, 100.0, 0.1, 100.0, 0.1, -20.0, 10.0, 0.0}));
  // Power was limited to 0 ms, which means no smoothing at all.
  EXPECT_EQ(effect.PowerEstimator().get_memory(), 0.0);
}

TEST_F(OpenedBrindle, ShortFullStateStillStoresTheLiveValues) {
  plug::StateChunk program, shorter;
  effect.SetParameterFromText(kSoftness, "-3");
  ASSERT_TRUE(effect.SaveFullState(program));
  effect.SetParameterFromText(kSoftness, "-1");
  // Header and seven values; Softness, the eighth, is cut off. It was set to -1 just before, so
  // the 0.0 below is neither the saved -3 nor the value left in place.
  shorter.Assign(program.Data(), 8 + 56);
  EXPECT_FALSE(effect.LoadFullState(shorter));
  EXPECT_EQ(effect.ParameterAt(kSoftness)->CurrentValue(), 0.0);  // 0.0, inside [-4, 0]
  double stored = 0;
  effect.PresetAt(0)->values.GetDouble(&stored, 56);
  EXPECT_EQ(stored, 0.0);
}

}  // namespace
}  // namespace brindle_test
