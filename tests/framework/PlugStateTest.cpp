// Parameter block and preset list of the plug-in core.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tests/framework/StateFixture.h"

namespace plug::testing {
namespace {

// Saves, damages, restores and switches the state of a fake plug-in core: the parameter block of
// eight doubles, and the presets, which hold such a block beside a name. Tests on the fixture move
// its plug off the defaults with SetLive where a change has to show, then compare values, the
// notified list and the presets_changed counter. The loops over damaged or short data build a new
// FakePlug per case, so no case inherits values or notifications.
TEST_F(PlugState, ParameterBlockIsTheEightPlainValues) {
  SetLive(kOther);
  StateChunk chunk;
  ASSERT_TRUE(plug.SerializeParams(chunk));
  ASSERT_EQ(chunk.Size(), 64);
  EXPECT_EQ(Decode(chunk), kOther);
}

TEST_F(PlugState, UnserializeRestoresClampsAndNotifiesEveryParameter) {
  // Nine doubles make 72 bytes, yet the call returns 64: the position after the eight values read,
  // not the chunk's size.
  const StateChunk block = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5, 99.0 /* ignored */});
  EXPECT_EQ(plug.UnserializeParams(block, 0), 64);
  EXPECT_EQ(Values(plug), kOther);
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  // Each value is clamped to its own parameter's range: 0.0 rises to the second one's minimum
  // 0.25, 7.0 and 1e300 fall to 1.0, and 0.123456789 comes back unrounded.
  const StateChunk odd = Block({-5.0, 0.0, 7.0, 1e300, 0.123456789, 0.5, 0.5, -9.0});
  EXPECT_EQ(plug.UnserializeParams(odd, 0), 64);
  EXPECT_EQ(Values(plug), (std::vector<double>{0.0, 0.25, 1.0, 1.0, 0.123456789, 0.5, 0.5, -4.0}));
}

// A value that is not finite anywhere the readers look (a block, a short block's
// whole values, a bank's slots) is damage: nothing changes and no parameter is
// notified, so that a host keeps the values it stored itself.
TEST_F(PlugState, AStoredValueThatIsNotFiniteChangesNothing) {
  const double kNonFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
  const std::vector<double> stored = {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5};
  auto block = [](const std::vector<double>& values) {
    StateChunk chunk;
    for (double v : values) chunk.PutDouble(v);
    return chunk;
  };
  // Both slots at the stored values.
  StateChunk bank;
  {
    FakePlug writer;
    for (int i = 0; i < 8; ++i) writer.ParameterAt(i)->Set(stored[static_cast<size_t>(i)]);
    writer.FillEmptyPresets();
    ASSERT_TRUE(writer.SerializePresets(bank));
  }
  const StateChunk bank_before = [] {
    FakePlug fresh;
    fresh.FillEmptyPresets();
    StateChunk chunk;
    fresh.SerializePresets(chunk);
    return chunk;
  }();
  for (double bad : kNonFinite) {
    for (int index = 0; index < 8; ++index) {
      SCOPED_TRACE(::testing::Message() << bad << " in value " << index);
      std::vector<double> damaged = stored;
      damaged[static_cast<size_t>(index)] = bad;
      FakePlug fresh;
      EXPECT_EQ(fresh.UnserializeParams(block(damaged), 0), -1);
      // Cut short after the damaged value: the short-data rule would apply the rest.
      StateChunk cut = block(damaged);
      // Index 2 gives 28 bytes: three whole values, the damaged one last, and half of the fourth.
      // At index 7 the size is 68, so all eight values are present with four bytes after them.
      cut.Resize(8 * (index + 1) + 4);
      EXPECT_EQ(fresh.UnserializeParams(cut, 0), -1);
      StateChunk full = block(damaged);
      EXPECT_FALSE(fresh.LoadFullState(full));
      EXPECT_EQ(Values(fresh), kDefaults);
      EXPECT_TRUE(fresh.notified.empty());
    }
    // In the last slot's values: the slots before it keep theirs too.
    StateChunk damaged_bank = bank;
    // The bank ends with the last slot's eighth value, so its final eight bytes are that double.
    const int last_value = damaged_bank.Size() - 8;
    std::memcpy(damaged_bank.Data() + last_value, &bad, 8);
    FakePlug fresh;
    fresh.FillEmptyPresets();
    EXPECT_EQ(fresh.UnserializePresets(damaged_bank, 0), -1);
    StateChunk after;
    fresh.SerializePresets(after);
    EXPECT_EQ(std::vector<uint8_t>(after.Data(), after.Data() + after.Size()),
              std::vector<uint8_t>(bank_before.Data(), bank_before.Data() + bank_before.Size()));
  }
}

// The result is -1 as for a non-finite value, but here the whole doubles are applied and all eight
// parameters notified, so -1 alone does not mean that nothing changed. Parameters after the zeroed
// one keep their values.
TEST_F(PlugState, ShortParameterDataZeroesTheFirstMissingParameter) {
  struct Case {
    int bytes;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {56, {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0}},
      {60, {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0}},
      {8, {0.1, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0}},  // 0.0 raised to the minimum 0.25
      {0, {0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0}},
  };
  const StateChunk full = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5});
  for (const Case& c : cases) {
    FakePlug fresh;
    StateChunk shorter;
    // With 60 bytes the last four are only half a double and are dropped, so the result equals
    // that for 56.
    shorter.Assign(full.Data(), c.bytes);
    EXPECT_EQ(fresh.UnserializeParams(shorter, 0), -1) << c.bytes;
    EXPECT_EQ(Values(fresh), c.expected) << c.bytes;
    EXPECT_EQ(fresh.notified.size(), 8u);
  }
}

TEST_F(PlugState, NegativePositionReadsNothingButNotifies) {
  EXPECT_EQ(plug.UnserializeParams(Block({0.1}), -1), -1);
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_EQ(plug.notified.size(), 8u);
}

TEST_F(PlugState, SelectingPresets) {
  std::vector<double> moved(8, -1.0);
  plug.AttachEditor(std::make_unique<FakeEditor>(&moved));
  EXPECT_FALSE(plug.SelectPreset(2));
  EXPECT_FALSE(plug.SelectPreset(-1));
  EXPECT_EQ(plug.presets_changed, 0);

  SetLive(kOther);
  plug.notified.clear();
  EXPECT_TRUE(plug.SelectPreset(1));
  EXPECT_EQ(plug.CurrentPresetIndex(), 1);
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(plug.presets_changed, 1);
  // The default -2.0 lies halfway between -4.0 and 0.0, hence 0.5.
  EXPECT_EQ(moved[7], 0.5);  // controls refreshed
}

// Selecting a slot that was never filled stores the live values in it under a generated name. The
// number counts such fillings and is not the slot index: slot 1 is filled first and gets 1, slot 0
// gets 2.
TEST(PresetNaming, UninitialisedSlotsBecomeNumberedUserPresets) {
  FakePlug plug;
  plug.ParameterAt(0)->Set(0.2);
  EXPECT_TRUE(plug.SelectPreset(1));
  EXPECT_EQ(plug.PresetAt(1)->name, "user preset 1");
  EXPECT_TRUE(plug.PresetAt(1)->initialised);
  EXPECT_EQ(Decode(plug.PresetAt(1)->values)[0], 0.2);
  EXPECT_EQ(plug.CurrentPresetIndex(), 1);
  EXPECT_TRUE(plug.SelectPreset(0));
  EXPECT_EQ(plug.PresetAt(0)->name, "user preset 2");
  EXPECT_EQ(plug.presets_changed, 2);
}

TEST_F(PlugState, ModifyAndRenameTheCurrentPreset) {
  SetLive(kOther);
  plug.RenameCurrentPreset("");
  EXPECT_EQ(plug.PresetAt(0)->name, "Serial Shaper");
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);
  EXPECT_EQ(plug.presets_changed, 1);
  // Stores under the given name, cut from 300 to 255 characters, and unlike the rename above
  // leaves presets_changed as it was.
  plug.ModifyCurrentPreset(std::string(300, 'x').c_str());
  EXPECT_EQ(plug.PresetAt(0)->name, std::string(255, 'x'));
  plug.RenameCurrentPreset(nullptr);
  EXPECT_EQ(plug.presets_changed, 1);
}

// Slot 0 is already defined and is skipped; slot 1 gets the live values, which are still the
// defaults on this plug.
TEST(FillEmpty, FillsOnlyUninitialisedSlots) {
  FakePlug plug;
  plug.DefinePreset("Kept", {0.1});
  plug.FillEmptyPresets();
  EXPECT_EQ(plug.PresetAt(0)->name, "Kept");
  EXPECT_EQ(plug.PresetAt(1)->name, "Empty");
  EXPECT_TRUE(plug.PresetAt(1)->initialised);
  EXPECT_EQ(Decode(plug.PresetAt(1)->values), kDefaults);
}

}  // namespace
}  // namespace plug::testing
