// Parameter block and preset list of the plug-in core.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/framework/StateFixture.h"

namespace plug::testing {
namespace {

TEST_F(PlugState, ParameterBlockIsTheEightPlainValues) {
  SetLive(kOther);
  StateChunk chunk;
  ASSERT_TRUE(plug.SerializeParams(chunk));
  // Eight doubles of 8 bytes each, with no header or count in front.
  ASSERT_EQ(chunk.Size(), 64);
  EXPECT_EQ(Decode(chunk), kOther);
}

TEST_F(PlugState, UnserializeRestoresClampsAndNotifiesEveryParameter) {
  const StateChunk block = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5, 99.0 /* ignored */});
  // The answer is the position after the eighth value, so the ninth is left unread for whoever
  // continues from there.
  EXPECT_EQ(plug.UnserializeParams(block, 0), 64);
  EXPECT_EQ(Values(plug), kOther);
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each value meets a different rule: -5.0 rises to 0.0, 0.0 to parameter 1's minimum of 0.25,
  // 7.0 drops to 1.0 and -9.0 rises to -4.0. The NaN is skipped, so parameter 3 keeps the 0.9 from
  // the first restore.
  const StateChunk odd = Block({-5.0, 0.0, 7.0, nan, 0.123456789, 0.5, 0.5, -9.0});
  EXPECT_EQ(plug.UnserializeParams(odd, 0), 64);
  EXPECT_EQ(Values(plug), (std::vector<double>{0.0, 0.25, 1.0, 0.9, 0.123456789, 0.5, 0.5, -4.0}));
}

TEST_F(PlugState, ShortParameterDataZeroesTheFirstMissingParameter) {
  struct Case {
    int bytes;
    std::vector<double> expected;
  };
  // 56 bytes hold seven whole values, and the 4 extra bytes of the 60-byte case are too few for an
  // eighth. Parameters after the first missing one keep their defaults.
  const Case cases[] = {
      {56, {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0}},
      {60, {0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, 0.0}},
      {8, {0.1, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0}},  // 0.0 raised to the minimum 0.25
      {0, {0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -2.0}},
  };
  const StateChunk full = Block({0.1, 0.3, 0.2, 0.9, 0.8, 0.7, 0.6, -3.5});
  for (const Case& c : cases) {
    // A new plug-in for each case, because untouched parameters must show defaults and not the
    // values of the case before.
    FakePlug fresh;
    StateChunk shorter;
    shorter.Assign(full.Data(), c.bytes);
    // The failure answer does not undo anything: values read before the data ran out stay in
    // place.
    EXPECT_EQ(fresh.UnserializeParams(shorter, 0), -1) << c.bytes;
    EXPECT_EQ(Values(fresh), c.expected) << c.bytes;
    EXPECT_EQ(fresh.notified.size(), 8u);
  }
}

TEST_F(PlugState, NegativePositionReadsNothingButNotifies) {
  EXPECT_EQ(plug.UnserializeParams(Block({0.1}), -1), -1);
  // Unlike short data, a negative position does not even zero the first parameter.
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_EQ(plug.notified.size(), 8u);
}

TEST_F(PlugState, SelectingPresets) {
  std::vector<double> moved(8, -1.0);
  plug.AttachEditor(std::make_unique<FakeEditor>(&moved));
  EXPECT_FALSE(plug.SelectPreset(2));
  EXPECT_FALSE(plug.SelectPreset(-1));
  EXPECT_EQ(plug.presets_changed, 0);

  // Moves the live values away from the defaults, so that finding the defaults afterwards proves
  // they came from the preset.
  SetLive(kOther);
  plug.notified.clear();
  EXPECT_TRUE(plug.SelectPreset(1));
  EXPECT_EQ(plug.CurrentPresetIndex(), 1);
  EXPECT_EQ(Values(plug), kDefaults);
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(plug.presets_changed, 1);
  // Controls take normalised positions: -2.0 is halfway between -4.0 and 0.0, hence 0.5.
  EXPECT_EQ(moved[7], 0.5);  // controls refreshed
}

TEST(PresetNaming, UninitialisedSlotsBecomeNumberedUserPresets) {
  FakePlug plug;
  plug.ParameterAt(0)->Set(0.2);
  EXPECT_TRUE(plug.SelectPreset(1));
  EXPECT_EQ(plug.PresetAt(1)->name, "user preset 1");
  EXPECT_TRUE(plug.PresetAt(1)->initialised);
  // Selecting an unused slot stores the live values in it, so the change to 0.2 survives the
  // switch.
  EXPECT_EQ(Decode(plug.PresetAt(1)->values)[0], 0.2);
  EXPECT_EQ(plug.CurrentPresetIndex(), 1);
  EXPECT_TRUE(plug.SelectPreset(0));
  // The number follows the order in which slots are first used, not the slot's index: slot 0 comes
  // second here.
  EXPECT_EQ(plug.PresetAt(0)->name, "user preset 2");
  EXPECT_EQ(plug.presets_changed, 2);
}

TEST_F(PlugState, ModifyAndRenameTheCurrentPreset) {
  SetLive(kOther);
  plug.RenameCurrentPreset("");
  EXPECT_EQ(plug.PresetAt(0)->name, "Serial Shaper");
  EXPECT_EQ(Decode(plug.PresetAt(0)->values), kOther);
  EXPECT_EQ(plug.presets_changed, 1);
  plug.ModifyCurrentPreset(std::string(300, 'x').c_str());
  // Names are cut to 255 characters.
  EXPECT_EQ(plug.PresetAt(0)->name, std::string(255, 'x'));
  plug.RenameCurrentPreset(nullptr);
  // Neither the modification nor the null name raised the count.
  EXPECT_EQ(plug.presets_changed, 1);
}

TEST(FillEmpty, FillsOnlyUninitialisedSlots) {
  FakePlug plug;
  // The definition takes slot 0, which leaves slot 1 as the one to fill.
  plug.DefinePreset("Kept", {0.1});
  plug.FillEmptyPresets();
  EXPECT_EQ(plug.PresetAt(0)->name, "Kept");
  EXPECT_EQ(plug.PresetAt(1)->name, "Empty");
  EXPECT_TRUE(plug.PresetAt(1)->initialised);
  EXPECT_EQ(Decode(plug.PresetAt(1)->values), kDefaults);
}

}  // namespace
}  // namespace plug::testing
