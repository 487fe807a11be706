// Unit and program-list answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using UnitInfoTest = Vst3EffectTest;

// Written out as a number here, so a module that reports a different list ID fails; the tests both
// expect this ID in answers and pass it in as an argument.
constexpr ProgramListID kFactoryPresets = 0x70727374;

// Unit 0 is the root, and a parent of -1 means it has none. Its programListId must equal the ID
// that getProgramListInfo reports, because that is the only link from the unit to its presets.
TEST_F(UnitInfoTest, OneRootUnitNamingTheFactoryPresets) {
  IUnitInfo* units = effect_->units;
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo info{};
  ASSERT_EQ(units->getUnitInfo(0, &info), kResultOk);
  EXPECT_EQ(info.id, 0);
  EXPECT_EQ(info.parentUnitId, -1);
  EXPECT_EQ(Narrow(info.name), "Root Unit");
  EXPECT_EQ(info.programListId, kFactoryPresets);
  // With one unit, 1 is the first index past the end and -1 the last before the start. Both answer
  // kResultFalse, while a null output pointer with a valid index answers kInvalidArgument.
  EXPECT_EQ(units->getUnitInfo(1, &info), kResultFalse);
  EXPECT_EQ(units->getUnitInfo(-1, &info), kResultFalse);
  EXPECT_EQ(units->getUnitInfo(0, nullptr), kInvalidArgument);
  EXPECT_EQ(units->getSelectedUnit(), 0);
}

TEST_F(UnitInfoTest, FactoryPresetList) {
  IUnitInfo* units = effect_->units;
  EXPECT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo info{};
  ASSERT_EQ(units->getProgramListInfo(0, &info), kResultOk);
  EXPECT_EQ(info.id, kFactoryPresets);
  EXPECT_EQ(Narrow(info.name), "Factory Presets");
  // Two programs, so the valid program indexes are 0 and 1, as ProgramNames checks.
  EXPECT_EQ(info.programCount, 2);
  EXPECT_EQ(units->getProgramListInfo(1, &info), kResultFalse);
  EXPECT_EQ(units->getProgramListInfo(-1, &info), kResultFalse);
  EXPECT_EQ(units->getProgramListInfo(0, nullptr), kInvalidArgument);
}

TEST_F(UnitInfoTest, ProgramNames) {
  IUnitInfo* units = effect_->units;
  TChar name[128];
  ASSERT_EQ(units->getProgramName(kFactoryPresets, 0, name), kResultOk);
  EXPECT_EQ(Narrow(name), "Serial Shaper");
  ASSERT_EQ(units->getProgramName(kFactoryPresets, 1, name), kResultOk);
  EXPECT_EQ(Narrow(name), "Parallel Shaper");
  // Spoils the text left by the previous call, so the empty string below proves that the call
  // wrote to the buffer.
  name[0] = 'x';
  // A program index outside a known list still answers kResultOk, with an empty name; only an
  // unknown list ID, such as 0 below, answers kResultFalse.
  ASSERT_EQ(units->getProgramName(kFactoryPresets, 2, name), kResultOk);
  EXPECT_EQ(Narrow(name), "");
  ASSERT_EQ(units->getProgramName(kFactoryPresets, -1, name), kResultOk);
  EXPECT_EQ(Narrow(name), "");
  EXPECT_EQ(units->getProgramName(0, 0, name), kResultFalse);
  EXPECT_EQ(units->getProgramName(kFactoryPresets, 0, nullptr), kInvalidArgument);
}

TEST_F(UnitInfoTest, TheRootUnitAndThePresetParameterLeadToTheList) {
  // The path a host walks: the program-change parameter, its unit, that unit's
  // list, the list's entries.
  ParameterInfo preset{};
  ASSERT_EQ(effect_->controller->getParameterInfo(0, &preset), kResultOk);
  ASSERT_EQ(preset.id, kPresetId);
  ASSERT_NE(preset.flags & kIsProgramChange, 0);
  UnitInfo unit{};
  ASSERT_EQ(effect_->units->getUnitInfo(0, &unit), kResultOk);
  EXPECT_EQ(unit.id, preset.unitId);
  ASSERT_EQ(effect_->units->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(effect_->units->getProgramListInfo(0, &list), kResultOk);
  EXPECT_EQ(list.id, unit.programListId);
  // stepCount counts the steps between values, not the values: two programs need a stepCount of 1.
  EXPECT_EQ(list.programCount, preset.stepCount + 1);
  std::vector<std::string> names;
  for (int32 i = 0; i < list.programCount; ++i) {
    // Cleared on each pass, so a call that writes nothing cannot pass with the previous name.
    TChar name[128] = {};
    ASSERT_EQ(effect_->units->getProgramName(list.id, i, name), kResultOk);
    names.push_back(Narrow(name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Serial Shaper", "Parallel Shaper"}));
}

// The arguments are a known list, a valid program and real output objects, so the answer comes
// from the call itself and not from bad input. selectUnit refuses even unit 0, which
// getSelectedUnit reports as selected.
TEST_F(UnitInfoTest, OtherUnitCallsAreNotImplemented) {
  IUnitInfo* units = effect_->units;
  TChar text[128];
  UnitID unit = 0;
  MemoryStream stream;
  EXPECT_EQ(units->getProgramInfo(kFactoryPresets, 0, "name", text), kNotImplemented);
  EXPECT_EQ(units->hasProgramPitchNames(kFactoryPresets, 0), kNotImplemented);
  EXPECT_EQ(units->getProgramPitchName(kFactoryPresets, 0, 60, text), kNotImplemented);
  EXPECT_EQ(units->selectUnit(0), kNotImplemented);
  EXPECT_EQ(units->getUnitByBus(kAudio, kInput, 0, 0, &unit), kNotImplemented);
  EXPECT_EQ(units->setUnitProgramData(kFactoryPresets, 0, &stream), kNotImplemented);
}

}  // namespace
}  // namespace vst3test
