// The effect's bank chunk as the VST2 adapter builds it.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/vst2/Vst2Programs.h"
#include "tests/effect/BrindleFixture.h"

namespace brindle_test {
namespace {

TEST_F(OpenedBrindle, BankChunkSize) {
  plug::StateChunk bank;
  ASSERT_TRUE(plug::WriteBankChunk(effect, bank));
  EXPECT_EQ(bank.Size(), 174);
  const uint8_t header[] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_TRUE(std::equal(header, header + 8, bank.Data()));
}

TEST_F(OpenedBrindle, UserPresetNaming) {
  // A bank whose slot 1 is not initialised: selecting it names it.
  plug::StateChunk bank, buffer;
  ASSERT_TRUE(plug::WriteBankChunk(effect, bank));
  bank.Data()[8 + 82 + 4 + 15] = 0;
  ASSERT_TRUE(plug::RestoreChunk(effect, bank.Data(), bank.Size(), true, buffer));
  EXPECT_FALSE(effect.PresetAt(1)->initialised);
  effect.SetParameterFromText(kPower, "33");
  EXPECT_TRUE(effect.SelectPreset(1));
  EXPECT_EQ(effect.PresetAt(1)->name, "user preset 1");
  double stored = 0;
  effect.PresetAt(1)->values.GetDouble(&stored, 0);
  EXPECT_EQ(stored, 33.0);
}

}  // namespace
}  // namespace brindle_test
