// The factory presets as hosts find them: one program list, named by the root
// unit, whose entries the Preset parameter selects; a selection reports the new
// parameter values back to the host.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using PresetListTest = Vst3EffectTest;

constexpr ProgramListID kFactoryPresets = 0x70727374;

TEST_F(PresetListTest, TheRootUnitAndThePresetParameterLeadToTheList) {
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
  EXPECT_EQ(list.programCount, preset.stepCount + 1);
  std::vector<std::string> names;
  for (int32 i = 0; i < list.programCount; ++i) {
    TChar name[128] = {};
    ASSERT_EQ(effect_->units->getProgramName(list.id, i, name), kResultOk);
    names.push_back(Narrow(name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Serial Shaper", "Parallel Shaper"}));
}

TEST_F(PresetListTest, SelectingAnEntryAppliesItAndReportsEveryParameter) {
  const std::vector<double> defaults = effect_->NormalizedValues();
  for (int program = 0; program < 2; ++program) {
    TestParameterChanges edit;
    edit.Add(0, 0.9);
    edit.Add(5, 0.1);
    ASSERT_EQ(effect_->Flush(&edit), kResultOk);
    ASSERT_NE(effect_->NormalizedValues(), defaults);

    // Entry i of a list of N sits at i / (N - 1), as hosts send it.
    TestParameterChanges select;
    select.Add(kPresetId, static_cast<double>(program) / (2 - 1));
    TestParameterChanges reported;
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = &select;
    data.outputParameterChanges = &reported;
    ASSERT_EQ(effect_->processor->process(&data), kResultOk);
    // Both presets hold the defaults.
    EXPECT_EQ(effect_->NormalizedValues(), defaults) << program;
    ASSERT_EQ(reported.getParameterCount(), kEffectParameters) << program;
    for (int32 i = 0; i < kEffectParameters; ++i) {
      IParamValueQueue* queue = reported.getParameterData(i);
      ASSERT_NE(queue, nullptr);
      ASSERT_EQ(queue->getPointCount(), 1);
      int32 offset = -1;
      ParamValue value = -1.0;
      ASSERT_EQ(queue->getPoint(0, &offset, &value), kResultOk);
      EXPECT_EQ(offset, 0);
      EXPECT_EQ(value, effect_->controller->getParamNormalized(queue->getParameterId()));
    }
  }
}

TEST_F(PresetListTest, ChangesThatSelectNoPresetReportNothing) {
  TestParameterChanges changes;
  changes.Add(3, 0.4);
  changes.Add(kPresetId, std::nan(""));
  TestParameterChanges reported;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.inputParameterChanges = &changes;
  data.outputParameterChanges = &reported;
  ASSERT_EQ(effect_->processor->process(&data), kResultOk);
  EXPECT_EQ(reported.getParameterCount(), 0);
  // A host without an output list still gets its preset.
  TestParameterChanges select;
  select.Add(kPresetId, 0.0);
  ASSERT_EQ(effect_->Flush(&select), kResultOk);
}

}  // namespace
}  // namespace vst3test
