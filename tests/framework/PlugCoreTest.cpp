// Parameters, the editor seam and the host entry points of the plug-in core.
#include <gtest/gtest.h>

#include <limits>

#include "FakePlug.h"

namespace plug::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Connects a plug to a host that records edits. `moved` belongs to the fixture and not to the
// editor, so a test can read what the editor was told.
class PlugCore : public ::testing::Test {
 protected:
  // Normalised values lie in [0, 1], so -1 marks a control that has not been moved.
  PlugCore() : moved(8, -1.0) { plug.SetHost(&host); }

  void AttachFakeEditor() {
    plug.AttachEditor(std::make_unique<FakeEditor>(&moved));
    // Attaching already moves each control, so the marks are set again; a later value other than
    // -1 then comes from the action under test.
    std::fill(moved.begin(), moved.end(), -1.0);
  }

  FakePlug plug;
  RecordingHost host;
  std::vector<double> moved;
};

TEST(PlugConstruction, FrameworkStateBeforeTheEffectDefinesAnything) {
  // Overrides only the block processing, so what the test reads comes from the base class and the
  // description.
  struct Bare : IPlugBase {
    Bare() : IPlugBase(FakeDescription()) {}
    void ProcessBlock(double**, double**, int) override {}
  } bare;
  // The parameters as the description defines them.
  ASSERT_EQ(bare.ParameterCount(), 8);
  for (int i = 0; i < 8; ++i) {
    const PlugParameter* p = bare.ParameterAt(i);
    const ParameterDescription& d = kFakeParameters[i];
    EXPECT_EQ(p->CurrentValue(), d.default_value);
    EXPECT_EQ(p->Minimum(), d.minimum);
    EXPECT_EQ(p->Maximum(), d.maximum);
    EXPECT_EQ(p->Step(), 0.1);
    // The fake descriptions give no shape, and 1.0 is what a parameter then reports.
    EXPECT_EQ(p->ShapeExponent(), 1.0);
    EXPECT_EQ(p->Id(), d.id);
    EXPECT_EQ(p->Symbol(), d.symbol);
  }
  EXPECT_EQ(bare.ParameterAt(8), nullptr);
  EXPECT_EQ(bare.ParameterAt(-1), nullptr);
  ASSERT_EQ(bare.PresetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(bare.PresetAt(i)->initialised);
    EXPECT_EQ(bare.PresetAt(i)->name, "empty");
    EXPECT_EQ(bare.PresetAt(i)->values.Size(), 0);
  }
  EXPECT_EQ(bare.PresetAt(2), nullptr);
  EXPECT_EQ(bare.CurrentPresetIndex(), 0);
  EXPECT_EQ(bare.SampleRate(), 44100.0);
  EXPECT_EQ(bare.InputChannelCount(), 1);
  EXPECT_EQ(bare.OutputChannelCount(), 2);
  EXPECT_TRUE(bare.IsInputConnected(0));
  EXPECT_TRUE(bare.IsOutputConnected(1));
  // There are two outputs, so index 2 is outside and answers false.
  EXPECT_FALSE(bare.IsOutputConnected(2));
  EXPECT_FALSE(bare.HasEditor());
}

TEST_F(PlugCore, DefinePresetFillsTheNextFreeSlotAndThenNothing) {
  plug.DefinePreset("First", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, -1.0});
  // Gives only the first of eight values. Both slots are then taken, and "Third" must be dropped
  // without overwriting either.
  plug.DefinePreset("Second", {0.9});
  plug.DefinePreset("Third", {0.0});
  EXPECT_EQ(plug.PresetAt(0)->name, "First");
  EXPECT_EQ(plug.PresetAt(1)->name, "Second");
  EXPECT_TRUE(plug.PresetAt(1)->initialised);
  // Eight parameters of 8 bytes each: this layout stores bare doubles, with no header or IDs.
  ASSERT_EQ(plug.PresetAt(1)->values.Size(), 64);
  double v = 0;
  // Byte 8 is where the second double starts, the value of parameter 1, which the list left out.
  plug.PresetAt(1)->values.GetDouble(&v, 8);
  EXPECT_EQ(v, 0.5);  // a value the list leaves out is the parameter's current value
  EXPECT_EQ(plug.ParameterAt(0)->CurrentValue(), 0.5);  // defining changes no parameter
  EXPECT_TRUE(plug.notified.empty());
}

TEST_F(PlugCore, AttachEditorMovesEveryControl) {
  // Set before an editor exists, so the 0.3 below can only come from attaching.
  plug.ParameterAt(2)->Set(0.3);
  plug.AttachEditor(std::make_unique<FakeEditor>(&moved));
  EXPECT_TRUE(plug.HasEditor());
  EXPECT_DOUBLE_EQ(moved[2], 0.3);
  // Parameter 7 stands at -2 on [-4, 0], which is (-2 + 4) / 4 = 0.5 normalised.
  EXPECT_DOUBLE_EQ(moved[7], 0.5);
  plug.AttachEditor(nullptr);
  EXPECT_FALSE(plug.HasEditor());
}

TEST_F(PlugCore, HostAutomationClampsMovesTheEditorAndNotifies) {
  AttachFakeEditor();
  struct Case {
    double sent;
    double stored;
  };
  // Parameter 3 runs from 0 to 1, so the normalised value sent and the plain value stored are the
  // same number once clamped.
  const Case cases[] = {{0.25, 0.25}, {1.0000001, 1.0}, {-0.5, 0.0}, {1e9, 1.0}};
  for (const Case& c : cases) {
    plug.notified.clear();
    plug.SetParameterFromHost(3, c.sent);
    EXPECT_EQ(plug.ParameterAt(3)->CurrentValue(), c.stored) << c.sent;
    EXPECT_EQ(moved[3], c.stored) << c.sent;
    EXPECT_EQ(plug.notified, std::vector<int>{3});
  }
  EXPECT_TRUE(host.events.empty());  // automation is not reported back
}

TEST_F(PlugCore, HostAutomationIgnoresNaNAndUnknownIndexes) {
  AttachFakeEditor();
  plug.SetParameterFromHost(3, kNaN);
  plug.SetParameterFromHost(8, 0.1);
  plug.SetParameterFromHost(-1, 0.1);
  EXPECT_EQ(plug.ParameterAt(3)->CurrentValue(), 0.5);
  EXPECT_TRUE(plug.notified.empty());
  // Still the mark from AttachFakeEditor(): a refused value must not reach the editor either.
  EXPECT_EQ(moved[3], -1.0);
}

TEST_F(PlugCore, ARejectedValueLeavesTheEffectAsItWas) {
  // From here on OnParameterChanged() throws for plain values above 0.8.
  plug.reject_above = 0.8;
  // On [0.25, 1] the normalised 0.9 is 0.25 + 0.9 x 0.75 = 0.925, above the limit. The fake throws
  // before it records the index, so the single entry expected below is the second call, made with
  // the old value.
  plug.SetParameterFromHost(1, 0.9);
  EXPECT_EQ(plug.ParameterAt(1)->CurrentValue(), 0.5);
  EXPECT_EQ(plug.notified, std::vector<int>{1});  // re-notified with the value it had
  // Text is in plain units, so 0.95 is itself above the limit. Here the refusal also shows in the
  // result.
  EXPECT_FALSE(plug.SetParameterFromText(1, "0.95"));
  EXPECT_EQ(plug.ParameterAt(1)->CurrentValue(), 0.5);
}

TEST_F(PlugCore, NormalisedReadsAnswerZeroOutsideTheRange) {
  EXPECT_EQ(plug.GetParameterNormalized(7), 0.5);
  EXPECT_EQ(plug.GetParameterNormalized(8), 0.0);
  EXPECT_EQ(plug.GetParameterNormalized(-1), 0.0);
}

TEST_F(PlugCore, TextEntryClampsWithoutRoundingMovesTheEditorAndNotifies) {
  AttachFakeEditor();
  EXPECT_TRUE(plug.SetParameterFromText(7, "-3.33"));
  // The step is 0.1, yet -3.33 must be kept as typed and not become -3.3.
  EXPECT_EQ(plug.ParameterAt(7)->CurrentValue(), -3.33);
  EXPECT_DOUBLE_EQ(moved[7], (4.0 - 3.33) / 4.0);
  // Too large a number is still accepted and ends at the maximum, 0.
  EXPECT_TRUE(plug.SetParameterFromText(7, "12"));
  EXPECT_EQ(plug.ParameterAt(7)->CurrentValue(), 0.0);
  EXPECT_EQ(plug.notified, (std::vector<int>{7, 7}));
  // "nan" can be parsed as a number, so it needs refusing separately from text that is no number
  // at all.
  for (const char* refused : {"", "abc", "nan"}) {
    EXPECT_FALSE(plug.SetParameterFromText(7, refused)) << refused;
  }
  EXPECT_FALSE(plug.SetParameterFromText(7, nullptr));
  EXPECT_FALSE(plug.SetParameterFromText(8, "0.5"));
  EXPECT_EQ(plug.notified.size(), 2u);
}

TEST_F(PlugCore, EditorChangeIsReportedAsBeginPerformEnd) {
  plug.SetParameterFromEditor(2, 0.7);
  EXPECT_EQ(plug.ParameterAt(2)->CurrentValue(), 0.7);
  using E = RecordingHost::Event;
  // A change outside a gesture gets its own begin and end, so the host sees a complete edit.
  EXPECT_EQ(host.events, (std::vector<E>{{'b', 2, 0}, {'p', 2, 0.7}, {'e', 2, 0}}));
  EXPECT_EQ(plug.notified, std::vector<int>{2});
}

TEST_F(PlugCore, EditorGestureReportsOneBeginAndEnd) {
  plug.BeginEditFromEditor(4);
  // A second begin, like the second end below, must add no event; otherwise the host would see
  // unbalanced gestures.
  plug.BeginEditFromEditor(4);
  plug.SetParameterFromEditor(4, 0.1);
  // Out of range on purpose: the host must be told the clamped 1.0 and not the 2.0 that was sent.
  plug.SetParameterFromEditor(4, 2.0);
  plug.EndEditFromEditor(4);
  plug.EndEditFromEditor(4);
  using E = RecordingHost::Event;
  EXPECT_EQ(host.events, (std::vector<E>{{'b', 4, 0}, {'p', 4, 0.1}, {'p', 4, 1.0}, {'e', 4, 0}}));
  EXPECT_EQ(plug.notified, (std::vector<int>{4, 4}));
}

TEST_F(PlugCore, EditorChangesWithoutAHostOrWithBadValues) {
  // The parameter must still change without a host, and the one just disconnected must hear
  // nothing more.
  plug.SetHost(nullptr);
  plug.SetParameterFromEditor(0, 0.3);
  EXPECT_EQ(plug.ParameterAt(0)->CurrentValue(), 0.3);
  plug.SetParameterFromEditor(0, kNaN);
  plug.SetParameterFromEditor(12, 0.3);
  plug.BeginEditFromEditor(12);
  EXPECT_EQ(plug.ParameterAt(0)->CurrentValue(), 0.3);
  EXPECT_TRUE(host.events.empty());
}

TEST_F(PlugCore, TextsForHosts) {
  EXPECT_EQ(plug.ParameterName(7), "Last");
  EXPECT_EQ(plug.ParameterLabel(7), "-");
  EXPECT_EQ(plug.ParameterDisplay(7), "-2.0");
  // Formats a value without setting it: 0.25 on [-4, 0] is -4 + 0.25 x 4 = -3.
  EXPECT_EQ(plug.ParameterDisplayNormalized(7, 0.25), "-3.0");
  EXPECT_EQ(plug.ParameterName(8), "");
  EXPECT_EQ(plug.ParameterDisplay(-1), "");
}

TEST_F(PlugCore, NotifyAllParametersGoesInIndexOrder) {
  plug.NotifyAllParameters();
  EXPECT_EQ(plug.notified, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(PlugCore, SampleRateAndBlockSize) {
  plug.SetSampleRate(48000.0);
  EXPECT_EQ(plug.SampleRate(), 48000.0);
  // 0.5 and 1e12 are positive and finite but refused too, so the accepted rates have a lower and
  // an upper limit. A refused rate keeps the previous one.
  for (double refused : {0.0, -44100.0, 0.5, kNaN, std::numeric_limits<double>::infinity(), 1e12}) {
    plug.SetSampleRate(refused);
    EXPECT_EQ(plug.SampleRate(), 48000.0) << refused;
  }
  plug.SetBlockSize(256);
  EXPECT_EQ(plug.BlockSize(), 256);
  plug.SetBlockSize(0);
  plug.SetBlockSize(-5);
  EXPECT_EQ(plug.BlockSize(), 256);
  // The reset and the activation together must reach the effect as one Reset(); deactivating adds
  // the second.
  plug.ResetFromHost();
  plug.ActivateFromHost(true);
  EXPECT_EQ(plug.resets, 1);
  plug.ActivateFromHost(false);
  EXPECT_EQ(plug.resets, 2);
}

}  // namespace
}  // namespace plug::testing
