#include "EditorFixture.h"

namespace editor_test {
namespace {

constexpr double kEps = 1e-12;

class EditorInteraction : public OpenedEditor {
 protected:
  // A drag on knob `position`: press at the knob's centre, move by `steps` (dx, dy each).
  void Drag(int position, const std::vector<int>& dys, plug::MouseModifiers modifiers = {}) {
    int y = kKnobCentreY;
    const int x = KnobCentreX(position);
    modifiers.left = true;
    graphics->OnMouseDown(x, y, modifiers);
    for (int dy : dys) graphics->OnMouseDrag(x, y += dy, modifiers);
    graphics->OnMouseUp(x, y, modifiers);
  }
  const std::vector<Edit>& Edits() { return host.Edits(); }
  // The kinds of the recorded edits, e.g. "BPPE", all for `index`.
  std::string Kinds(int index) {
    std::string kinds;
    for (const Edit& e : Edits()) {
      EXPECT_EQ(e.index, index);
      kinds += e.kind == Edit::kBegin ? 'B' : e.kind == Edit::kPerform ? 'P' : 'E';
    }
    return kinds;
  }
};

TEST_F(EditorInteraction, DragUpRaisesByTheMovementOverHeightAndGearing) {
  const double start = Normalized(0);
  Drag(0, {-10, -10});
  // 20 pixels up over the 99-pixel control, geared 4.
  const double expected = start + 20.0 / 99.0 / 4.0;
  EXPECT_NEAR(Normalized(0), expected, 1e-9);
  EXPECT_NEAR(graphics->ControlAt(0)->Value(), expected, kEps);
  // One gesture: begin, the press's perform (unchanged value), one perform per move, end.
  EXPECT_EQ(Kinds(0), "BPPPE");
  EXPECT_NEAR(Edits()[1].normalized, start, kEps);
  EXPECT_NEAR(Edits()[2].normalized, start + 10.0 / 99.0 / 4.0, kEps);
  EXPECT_NEAR(Edits()[3].normalized, expected, kEps);
  EXPECT_EQ(graphics->CapturedControl(), nullptr);
}

TEST_F(EditorInteraction, FineDragWithShiftOrControl) {
  struct Case {
    bool shift, control;
    double gearing;
  } cases[] = {{false, false, 4.0}, {true, false, 40.0}, {false, true, 40.0}, {true, true, 40.0}};
  for (const Case& c : cases) {
    Plug().SetParameterFromHost(2, 0.5);
    plug::MouseModifiers modifiers;
    modifiers.shift = c.shift;
    modifiers.control = c.control;
    Drag(2, {-30}, modifiers);
    EXPECT_NEAR(Normalized(2), 0.5 + 30.0 / 99.0 / c.gearing, 1e-9) << c.shift << c.control;
  }
}

TEST_F(EditorInteraction, DragDownLowersAndClampsAtTheEnds) {
  Plug().SetParameterFromHost(3, 0.5);
  Drag(3, {25});
  EXPECT_NEAR(Normalized(3), 0.5 - 25.0 / 396.0, 1e-9);
  Drag(3, {400, 400});
  EXPECT_EQ(Normalized(3), 0.0);
  Drag(3, {-2000});
  EXPECT_EQ(Normalized(3), 1.0);
  EXPECT_DOUBLE_EQ(Plain(3), 100.0);
}

TEST_F(EditorInteraction, DragKeepsTheKnobWhenThePointerLeavesIt) {
  const double start = Normalized(1);
  const int x = KnobCentreX(1);
  graphics->OnMouseDown(x, kKnobCentreY, {});
  // Far off to the side and above the editor: the press captured the knob.
  graphics->OnMouseDrag(x + 300, kKnobCentreY - 10, {});
  graphics->OnMouseDrag(-50, -20, {});
  graphics->OnMouseUp(-50, -20, {});
  // 10 pixels up, then 89 more to y = -20: 99 in all.
  EXPECT_NEAR(Normalized(1), start + 99.0 / 396.0, 1e-9);
  EXPECT_EQ(Kinds(1), "BPPPE");
  // A move after the release goes nowhere.
  graphics->OnMouseDrag(x, 0, {});
  EXPECT_NEAR(Normalized(1), start + 99.0 / 396.0, 1e-9);
}

TEST_F(EditorInteraction, WheelStepsOneHundredthOrAThousandthWhenFine) {
  struct Case {
    double delta;
    bool fine;
    double change;
  } cases[] = {{1.0, false, 0.01}, {-3.0, false, -0.03}, {1.0, true, 0.001}, {-2.0, true, -0.002}};
  for (const Case& c : cases) {
    Plug().SetParameterFromHost(4, 0.5);
    host.ClearEdits();
    plug::MouseModifiers modifiers;
    modifiers.shift = c.fine;
    graphics->OnMouseWheel(KnobCentreX(4), kKnobCentreY, modifiers, c.delta);
    EXPECT_NEAR(Normalized(4), 0.5 + c.change, 1e-12) << c.delta;
    EXPECT_EQ(Kinds(4), "BPE");
  }
  // The wheel over the readout turns the knob too; over no control it does nothing.
  Plug().SetParameterFromHost(4, 0.5);
  graphics->OnMouseWheel(KnobCentreX(4), 130, {}, 1.0);
  EXPECT_NEAR(Normalized(4), 0.51, 1e-12);
  host.ClearEdits();
  graphics->OnMouseWheel(5, 5, {}, 1.0);
  EXPECT_TRUE(Edits().empty());
}

TEST_F(EditorInteraction, DoubleClickReturnsToTheValueAtAttach) {
  for (int i = 0; i < kKnobCount; ++i) {
    const double initial = Normalized(i);
    EXPECT_DOUBLE_EQ(graphics->ControlAt(i)->DefaultValue(), initial);
    Plug().SetParameterFromHost(i, initial > 0.5 ? 0.1 : 0.9);
    host.ClearEdits();
    graphics->OnMouseDoubleClick(KnobCentreX(i), kKnobCentreY, {});
    EXPECT_NEAR(Normalized(i), initial, 1e-12) << i;
    EXPECT_EQ(Kinds(i), "BPE") << i;
  }
  EXPECT_DOUBLE_EQ(Plain(0), 10.0);
  EXPECT_DOUBLE_EQ(Plain(5), -30.0);
}

TEST_F(EditorInteraction, PressOnReadoutBottomRowOpensTheEntryOneHigherKnobDoesNot) {
  // Bottom row of the readout: y = bottom - 1 = 138.
  graphics->OnMouseDown(KnobCentreX(0), 138, {});
  const plug::ValueEntry* entry = graphics->ActiveValueEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Rect(), (plug::PixelRect{27, 119, 105, 139}));
  EXPECT_EQ(entry->ParameterIndex(), 0);
  EXPECT_EQ(entry->Text(), "10.0");
  graphics->OnMouseUp(KnobCentreX(0), 138, {});
  EXPECT_TRUE(Edits().empty()) << "opening the entry changes nothing";
  graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kEscape));
  EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);

  // y = bottom - 21 = 118: a knob press, which sends the unchanged value as one edit.
  graphics->OnMouseDown(KnobCentreX(0), 118, {});
  EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);
  graphics->OnMouseUp(KnobCentreX(0), 118, {});
  EXPECT_EQ(Kinds(0), "BPE");
  EXPECT_DOUBLE_EQ(Plain(0), 10.0);
  // Also the readout's top row and its corners open it; the softness knob has none.
  for (const auto& [x, y] : {std::pair{27, 119}, std::pair{104, 138}, std::pair{130, 119}}) {
    graphics->OnMouseDown(x, y, {});
    EXPECT_NE(graphics->ActiveValueEntry(), nullptr) << x << "," << y;
    graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kEscape));
  }
  graphics->OnMouseDown(787, 130, {});
  EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);
}

TEST_F(EditorInteraction, HostAutomationMovesTheKnobWithoutReportingBack) {
  Plug().SetParameterFromHost(5, 0.25);
  EXPECT_DOUBLE_EQ(graphics->ControlAt(5)->Value(), 0.25);
  EXPECT_EQ(Readout(5)->ReadoutText(), "-50.0 dB");
  EXPECT_TRUE(Edits().empty());
  // The default for a double click stays the value at attach.
  EXPECT_DOUBLE_EQ(graphics->ControlAt(5)->DefaultValue(), 0.75);
}

TEST_F(EditorInteraction, APressOutsideEveryControlDoesNothing) {
  graphics->OnMouseDown(5, 5, {});
  graphics->OnMouseDrag(5, 100, {});
  graphics->OnMouseUp(5, 100, {});
  EXPECT_TRUE(Edits().empty());
}

}  // namespace
}  // namespace editor_test
