/*
 * Tests typing a value into the field that opens over a knob's readout. A click on the readout
 * opens the entry, keys edit its text, and Enter parses, clamps and applies it as one begin,
 * perform and end for the host. Escape or a click elsewhere drops the text. Keys go to the editor
 * directly, without a window, and the tests compare the parameter, the control and the recorded
 * edits.
 */
#include "EditorFixture.h"

namespace editor_test {
namespace {

using plug::KeyInput;

class ValueEntryTyping : public OpenedEditor {
 protected:
  // Opens the entry over readout `position` and types `text` (no Enter).
  void OpenAndType(int position, const std::string& text) {
    // y 130 lies within the readout, which covers rows 119 to 138.
    graphics->OnMouseDown(KnobCentreX(position), 130, {});
    graphics->OnMouseUp(KnobCentreX(position), 130, {});
    // A fatal assertion returns from the function it stands in, so this ends the helper and not
    // the calling test. It also requires the helper to return void.
    ASSERT_NE(graphics->ActiveValueEntry(), nullptr);
    for (char c : text) {
      // A '\b' in the text stands for the Backspace key, so a test can put editing and typing into
      // one string.
      if (c == '\b')
        graphics->OnKey(KeyInput::Special(KeyInput::kBackspace));
      else
        graphics->OnKey(KeyInput::Character(c));
    }
  }
  void Enter() { graphics->OnKey(KeyInput::Special(KeyInput::kEnter)); }
};

TEST_F(ValueEntryTyping, EnterAppliesClampedValueAsOneEditForTheHost) {
  // Besides plain numbers, the cases cover values beyond either limit (1000 becomes 100, and -10
  // becomes -20 for parameter 5), a trailing unit, leading spaces, a plus sign and an exponent.
  struct Case {
    int parameter;
    const char* typed;
    double plain;
  } cases[] = {
      {0, "50", 50.0},        {0, "1000", 100.0},  {0, "-5", 0.0},      {1, "0.5", 1.0},
      {2, "33.3 %", 33.3},    {5, "-45", -45.0},   {5, "-10", -20.0},   {6, "7.25", 7.25},
      {4, "  12", 12.0},      {3, "+20", 20.0},    {1, "1e1", 10.0},
  };
  for (const Case& c : cases) {
    host.ClearEdits();
    OpenAndType(c.parameter, c.typed);
    Enter();
    EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);
    EXPECT_DOUBLE_EQ(Plain(c.parameter), c.plain) << c.typed;
    const double normalized = Normalized(c.parameter);
    EXPECT_DOUBLE_EQ(graphics->ControlAt(c.parameter)->Value(), normalized) << "the knob follows";
    ASSERT_EQ(host.Edits().size(), 3u) << c.typed;
    EXPECT_EQ(host.Edits()[0].kind, Edit::kBegin);
    EXPECT_EQ(host.Edits()[1].kind, Edit::kPerform);
    // The host has to receive the clamped value, the same one the parameter and the knob now hold.
    EXPECT_DOUBLE_EQ(host.Edits()[1].normalized, normalized);
    EXPECT_EQ(host.Edits()[2].kind, Edit::kEnd);
    for (const Edit& e : host.Edits()) EXPECT_EQ(e.index, c.parameter);
  }
}

TEST_F(ValueEntryTyping, TextThatIsNoValueChangesNothing) {
  // "1e999" is too large for a double, and C's number parsing accepts "nan" and "inf", so these
  // need refusing even though they parse.
  const char* typed[] = {"", "abc", "-", ".", "ms 5", "1e999", "nan", "inf"};
  for (const char* text : typed) {
    host.ClearEdits();
    // One backspace is enough, because the entry opens with all its text selected.
    OpenAndType(0, std::string("\b") + text);  // clear the initial text first
    // The field takes letters as they come. Whether the text is a value is decided only at Enter.
    EXPECT_EQ(graphics->ActiveValueEntry()->Text(), text);
    Enter();
    EXPECT_EQ(graphics->ActiveValueEntry(), nullptr) << text;
    EXPECT_DOUBLE_EQ(Plain(0), 10.0) << text;
    EXPECT_TRUE(host.Edits().empty()) << text;
  }
}

TEST_F(ValueEntryTyping, StartsSelectedFirstKeyReplacesBackspaceEdits) {
  OpenAndType(3, "");
  // Borrowed from the editor and not used again once Enter has closed the entry.
  const plug::ValueEntry* entry = graphics->ActiveValueEntry();
  EXPECT_EQ(entry->Text(), "10.0");
  EXPECT_TRUE(entry->AllSelected());
  graphics->OnKey(KeyInput::Character('7'));
  EXPECT_EQ(entry->Text(), "7");
  graphics->OnKey(KeyInput::Character('5'));
  graphics->OnKey(KeyInput::Special(KeyInput::kBackspace));
  graphics->OnKey(KeyInput::Character('2'));
  EXPECT_EQ(entry->Text(), "72");
  // Backspace on an empty field, control characters: nothing breaks.
  for (int i = 0; i < 5; ++i) graphics->OnKey(KeyInput::Special(KeyInput::kBackspace));
  // The tab is ignored rather than inserted, so the field stays empty.
  graphics->OnKey(KeyInput::Character('\t'));
  EXPECT_EQ(entry->Text(), "");
  graphics->OnKey(KeyInput::Character('9'));
  Enter();
  EXPECT_DOUBLE_EQ(Plain(3), 9.0);
}

TEST_F(ValueEntryTyping, LengthIsBounded) {
  // Text beyond kMaxLength is dropped, and the long number that remains is clamped to 100.
  OpenAndType(0, std::string(200, '1'));
  EXPECT_EQ(graphics->ActiveValueEntry()->Text().size(), plug::ValueEntry::kMaxLength);
  Enter();
  EXPECT_DOUBLE_EQ(Plain(0), 100.0);
}

TEST_F(ValueEntryTyping, EscapeAndAClickElsewhereCancel) {
  OpenAndType(0, "55");
  graphics->OnKey(KeyInput::Special(KeyInput::kEscape));
  EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);
  EXPECT_DOUBLE_EQ(Plain(0), 10.0);

  OpenAndType(0, "55");
  // A click inside the field keeps it open.
  graphics->OnMouseDown(40, 125, {});
  EXPECT_NE(graphics->ActiveValueEntry(), nullptr);
  // A click on another knob cancels, and is not a drag of it.
  graphics->OnMouseDown(KnobCentreX(3), kKnobCentreY, {});
  graphics->OnMouseDrag(KnobCentreX(3), kKnobCentreY - 30, {});
  graphics->OnMouseUp(KnobCentreX(3), kKnobCentreY - 30, {});
  EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);
  EXPECT_DOUBLE_EQ(Plain(0), 10.0);
  EXPECT_DOUBLE_EQ(Plain(3), 10.0);
  EXPECT_TRUE(host.Edits().empty());
  // Keys with no entry open go nowhere.
  EXPECT_FALSE(graphics->OnKey(KeyInput::Character('1')));
}

TEST_F(ValueEntryTyping, EntryIsDrawnInItsColoursAndGoesAwayCleanly) {
  // A copy, because the editor goes on drawing into its own buffer. shown below is a reference to
  // that live buffer.
  const plug::PixelBuffer before = graphics->RenderAll();
  OpenAndType(0, "\b42");
  const plug::PixelRect changed = graphics->RedrawDirty();
  EXPECT_FALSE(changed.HasNoArea());
  const plug::PixelBuffer& shown = graphics->Pixels();
  int white = 0, black = 0;
  for (int y = 119; y < 139; ++y)
    for (int x = 27; x < 105; ++x) {
      white += shown.At(x, y) == 0xFFFFFFFFu;
      black += shown.At(x, y) == 0xFF000000u;
    }
  // The readout measures 78 x 20 = 1560 pixels, so more than 780 of them have to be white.
  EXPECT_GT(white, 78 * 20 / 2) << "entry background";
  EXPECT_GT(black, 5) << "entry text and caret";
  graphics->OnKey(KeyInput::Special(KeyInput::kEscape));
  // Redrawing just the dirty area has to restore what lay under the field, so the whole image
  // matches again.
  graphics->RedrawDirty();
  EXPECT_TRUE(SameImage(graphics->Pixels(), before));
}

TEST_F(ValueEntryTyping, OpeningAnotherEntryReplacesTheFirst) {
  OpenAndType(0, "33");
  // Escape drops the 33, so parameter 0 still reads 10 at the end.
  graphics->OnKey(KeyInput::Special(KeyInput::kEscape));
  OpenAndType(5, "\b-40");
  EXPECT_EQ(graphics->ActiveValueEntry()->ParameterIndex(), 5);
  Enter();
  EXPECT_DOUBLE_EQ(Plain(5), -40.0);
  EXPECT_DOUBLE_EQ(Plain(0), 10.0);
}

}  // namespace
}  // namespace editor_test
