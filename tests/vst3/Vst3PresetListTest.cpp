// Factory presets chosen through the Preset parameter: a selection applies the
// preset and reports every parameter's new value back to the host.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/vst3/Vst3Fixture.h"

namespace vst3test {
namespace {

using namespace vst3;

using PresetListTest = Vst3EffectTest;

// A block of 0 samples that delivers `changes` and collects what the effect reports.
tresult FlushReporting(Vst3TestEffect& effect, IParameterChanges* changes,
                       IParameterChanges* reported) {
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.inputParameterChanges = changes;
  data.outputParameterChanges = reported;
  return effect.processor->process(&data);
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
    ASSERT_EQ(FlushReporting(*effect_, &select, &reported), kResultOk);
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
  ASSERT_EQ(FlushReporting(*effect_, &changes, &reported), kResultOk);
  EXPECT_EQ(reported.getParameterCount(), 0);
  // A host without an output list still gets its preset.
  TestParameterChanges select;
  select.Add(kPresetId, 0.0);
  ASSERT_EQ(effect_->Flush(&select), kResultOk);
}

}  // namespace
}  // namespace vst3test
