// The editors of the stereo splitter and the shapers, built from their layout
// tables: where each control stands and which parameter it turns, what they show
// at rest and after a change, and how the user and the host move them.
#include <cctype>
#include <iterator>
#include <ostream>
#include <thread>

#include "EditorFixture.h"
#include "effect/editor/ISwitchControlText.h"
#include "framework/graphics/KnobFrame.h"
#include "framework/graphics/TextRenderer.h"

namespace editor_test {
namespace {

using brindle_editor::ControlKind;
using brindle_editor::ControlPlacement;
using brindle_editor::EditorLayout;

// One case for the fixture below: the plug-in to create, the editor size it must report, and three
// controls whose places are written out as numbers. PluginEditor creates the plug-in from it and
// looks up the layout table for the same description. The tests then compare the editor with that
// table, with images composed from the resources, and with the edits the host recorded. Layout
// positions and control positions in the editor are used interchangeably, which SetUp's count
// check makes possible.
struct EditorCase {
  const plug::PluginDescription* plugin;
  int width;
  int height;
  // A few controls' rectangles, pinned: the first row's last, the second row's.
  struct Pinned {
    // The ID is a parameter ID, looked up with ControlOf. The rectangle is the whole control, 78
    // wide and 99 high: 78 rows of image, one row of gap and 20 rows of readout. All three entries
    // must be filled, because one left out would be zeroed and tested as parameter 0.
    std::uint32_t id;
    plug::PixelRect rect;
  } pinned[3];
};

// The order matters: the ShaperEditor suite at the end of the file picks entries 1 and 2 by index.
const EditorCase kCases[] = {
    {&kBrindleStereoDescription, 956, 155,
     {{kLinkId, {851, 40, 929, 139}}, {7, {748, 40, 826, 139}}, {0, {27, 40, 105, 139}}}},
    {&kBrindleShaperDescription, 853, 280,
     {{kTransientGainId, {233, 165, 311, 264}}, {kListenId, {439, 165, 517, 264}},
      {kOutputId, {542, 165, 620, 264}}}},
    {&kBrindleShaperStereoDescription, 956, 280,
     {{kLinkId, {851, 40, 929, 139}}, {kListenId, {490, 165, 568, 264}},
      {kOutputId, {593, 165, 671, 264}}}},
};

// GoogleTest finds this by argument-dependent lookup and prints the effect's name for a case
// instead of its raw bytes.
void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.plugin->effect_name; }

// What every readout shows at the defaults, by parameter ID.
const char* DefaultReadout(std::uint32_t id) {
  // Indexed directly by parameter ID, so the order is that of the IDs: ID 5 reads "-30.0 dB". The
  // 13 texts cover IDs 0 to 12; a higher ID gives "?", which fails the comparison instead of
  // reading past the table.
  static const char* const kTexts[] = {"10.0 ms", "10.0 ms", "10.0 %", "10.0 ms", "100.0 %",
                                       "-30.0 dB", "2.0",     "-2.0",   "100.0 %", "0.0 dB",
                                       "0.0 dB",  "Mix",     "0.0 dB"};
  return id < std::size(kTexts) ? kTexts[id] : "?";
}

plug::PixelRect ImageRectOf(const ControlPlacement& placement) {
  return {placement.left, placement.top, placement.left + 78, placement.top + 78};
}
// Right and bottom edges are exclusive, so the image ends at row top + 77, row top + 78 belongs to
// neither part, and the readout takes rows top + 79 to top + 98.
plug::PixelRect TextRectOf(const ControlPlacement& placement) {
  return {placement.left, placement.top + 79, placement.left + 78, placement.top + 99};
}

class PluginEditor : public ::testing::TestWithParam<EditorCase> {
 protected:
  // GoogleTest's ASSERT macros cannot be used in a constructor, so a missing layout or editor only
  // leaves a null pointer and an empty control list here, and SetUp turns that into a failure
  // before a test body runs.
  PluginEditor()
      : host(plug::CreatePlug(*GetParam().plugin)),
        layout(brindle_editor::LayoutFor(*GetParam().plugin)) {
    graphics = dynamic_cast<plug::IGraphics*>(host.Plug().Editor());
    if (layout != nullptr) controls = brindle_editor::ControlsOf(*layout);
  }
  void SetUp() override {
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(graphics, nullptr);
    // The tests use one index for both controls[i] and ControlAt(i), so the two counts must agree
    // before either is indexed.
    ASSERT_EQ(graphics->ControlCount(), static_cast<int>(controls.size()));
    // Edits recorded during setup are dropped, so the tests count only what they cause themselves.
    host.ClearEdits();
  }

  plug::IPlugBase& Plug() { return host.Plug(); }
  // Three numberings meet in this fixture: a parameter's ID, its index in the plug-in (this
  // function) and its control's position in the editor (ControlOf). They need not be equal. The
  // result is negative when the plug-in lacks the parameter.
  int IndexOf(std::uint32_t id) { return plug::ParameterIndexOfId(*GetParam().plugin, id); }
  // The position of the control of parameter `id` in the editor.
  int ControlOf(std::uint32_t id) {
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i].parameter_id == id) return static_cast<int>(i);
    // Not every plug-in has every parameter; tests that run for all of them skip the ID on a
    // negative position.
    return -1;
  }
  std::string ReadoutOf(int position) {
    plug::IControl* control = graphics->ControlAt(position);
    if (auto* knob = dynamic_cast<IKnobMultiControlText*>(control)) return knob->ReadoutText();
    if (auto* choice = dynamic_cast<ISwitchControlText*>(control)) return choice->ReadoutText();
    return "";
  }
  // Writes the recorded edits as one letter each, in order, so a whole gesture compares as a
  // string: "BPE" is begin, one change, end.
  std::string Kinds() {
    std::string kinds;
    for (const Edit& e : host.Edits())
      kinds += e.kind == Edit::kBegin ? 'B' : e.kind == Edit::kPerform ? 'P' : 'E';
    return kinds;
  }
  void Click(int x, int y) {
    graphics->OnMouseDown(x, y, {});
    graphics->OnMouseUp(x, y, {});
  }
  // The keys go to the graphics, not to a control, so a readout's entry must have been opened by a
  // click first. Enter commits the text.
  void Type(const std::string& text) {
    for (char c : text) graphics->OnKey(plug::KeyInput::Character(c));
    graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kEnter));
  }

  // The editor as it should look, composed from the images without the editor:
  // the background, each control's frame for its parameter's value, the readouts.
  plug::PixelBuffer Expected(const std::vector<std::string>& readouts) {
    // Frames follow the plug-in's current parameter values, but the texts come from the caller,
    // who must pass one per control in layout order, since readouts[i] is not checked.
    plug::PixelBuffer expected = DecodeResource(layout->background_id);
    const plug::PixelBuffer knob_strip = DecodeResource(kKnobStripResourceId);
    const plug::PixelBuffer switch_strip = DecodeResource(kListenSwitchResourceId);
    plug::TextRenderer text;
    for (size_t i = 0; i < controls.size(); ++i) {
      const ControlPlacement& c = controls[i];
      const bool is_switch = c.kind == ControlKind::kSwitch;
      const int frame = plug::KnobFrameFor(Plug().GetParameterNormalized(IndexOf(c.parameter_id)),
                                           is_switch ? 3 : 20);
      const plug::PixelRect image = ImageRectOf(c);
      // Frames are counted from 1 and stacked downwards in the strip, so frame 2 is the rows 78 up
      // to, but not including, 156.
      expected.Blit(is_switch ? switch_strip : knob_strip, {0, (frame - 1) * 78, 78, frame * 78},
                    image.left, image.top, plug::BlendMode{}, image);
      text.Draw(expected, ReadoutStyle(), readouts[i], TextRectOf(c), expected.Bounds(), false);
    }
    return expected;
  }
  std::vector<std::string> DefaultReadouts() {
    std::vector<std::string> texts;
    for (const ControlPlacement& c : controls) texts.push_back(DefaultReadout(c.parameter_id));
    return texts;
  }

  plug::HeadlessHost host;
  const EditorLayout* layout;
  std::vector<ControlPlacement> controls;
  plug::IGraphics* graphics = nullptr;
};

TEST_P(PluginEditor, LayoutOfTheControls) {
  const EditorCase& c = GetParam();
  EXPECT_EQ(graphics->Width(), c.width);
  EXPECT_EQ(graphics->Height(), c.height);
  // One control per parameter, in the layout's order, bound by ID.
  std::vector<int> controls_of(Plug().ParameterCount(), 0);
  for (int i = 0; i < graphics->ControlCount(); ++i) {
    plug::IControl* control = graphics->ControlAt(i);
    const ControlPlacement& placement = controls[static_cast<size_t>(i)];
    ASSERT_EQ(control->ParameterIndex(), IndexOf(placement.parameter_id)) << i;
    ++controls_of[static_cast<size_t>(control->ParameterIndex())];
    EXPECT_EQ(control->Rect(), (plug::PixelRect{placement.left, placement.top, placement.left + 78,
                                                placement.top + 99}))
        << i;
    // A rectangle equal to its own intersection with the pixels lies wholly inside the editor. The
    // loop after it compares with earlier controls only, which covers each pair once.
    EXPECT_TRUE(control->Rect().Intersection(graphics->Pixels().Bounds()) == control->Rect()) << i;
    for (int j = 0; j < i; ++j) EXPECT_FALSE(control->Rect().Intersects(graphics->ControlAt(j)->Rect()));
    const bool choice = Plug().Description().parameters[control->ParameterIndex()].IsChoice();
    if (choice) {
      auto* listen = dynamic_cast<ISwitchControlText*>(control);
      ASSERT_NE(listen, nullptr) << i;
      EXPECT_EQ(listen->Positions(), 3);
      EXPECT_EQ(listen->ImageRect(), ImageRectOf(placement));
      EXPECT_EQ(listen->TextRect(), TextRectOf(placement));
    } else {
      auto* knob = dynamic_cast<IKnobMultiControlText*>(control);
      ASSERT_NE(knob, nullptr) << "every knob has its readout: " << i;
      EXPECT_EQ(knob->ImageRect(), ImageRectOf(placement));
      EXPECT_EQ(knob->TextRect(), TextRectOf(placement));
      EXPECT_FALSE(knob->PromptDisabled());
    }
  }
  for (int count : controls_of) EXPECT_EQ(count, 1);
  for (const auto& pinned : c.pinned) {
    // The checks above compare the editor with its own layout table, so a wrong number in the
    // table would pass them; these literal rectangles catch it.
    const int position = ControlOf(pinned.id);
    ASSERT_GE(position, 0) << pinned.id;
    EXPECT_EQ(graphics->ControlAt(position)->Rect(), pinned.rect) << pinned.id;
  }
}

TEST_P(PluginEditor, DefaultsShowEveryControlAndReadout) {
  for (size_t i = 0; i < controls.size(); ++i)
    EXPECT_EQ(ReadoutOf(static_cast<int>(i)), DefaultReadout(controls[i].parameter_id)) << i;
  const plug::PixelBuffer& shown = graphics->RenderAll();
  EXPECT_TRUE(SameImage(shown, Expected(DefaultReadouts())));
  const plug::PixelBuffer background = DecodeResource(layout->background_id);
  ASSERT_EQ(background.Width(), GetParam().width);
  ASSERT_EQ(background.Height(), GetParam().height);
  for (size_t i = 0; i < controls.size(); ++i) {
    // The expected image is composed from the same resources, so a blank strip or an empty text
    // would match it. Requiring more than 1000 of the image's 6084 pixels and more than 10 of the
    // readout's 1560 to differ from the background shows that something visible was drawn.
    EXPECT_GT(DifferingPixels(shown, background, ImageRectOf(controls[i])), 1000) << i;
    EXPECT_GT(DifferingPixels(shown, background, TextRectOf(controls[i])), 10) << i;
  }
  // Outside the controls the background is shown as it is.
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) {
      bool covered = false;
      for (int i = 0; i < graphics->ControlCount(); ++i) covered |= graphics->ControlAt(i)->Rect().Contains(x, y);
      if (!covered) {
        ASSERT_EQ(shown.At(x, y), background.At(x, y)) << x << "," << y;
      }
    }
}

TEST_P(PluginEditor, EachControlShowsTheFrameOfItsValue) {
  // Every control at another value; the choice at its middle one.
  for (size_t i = 0; i < controls.size(); ++i)
    Plug().SetParameterFromHost(IndexOf(controls[i].parameter_id), ((i * 7) % 20) / 19.0 + 0.02);
  // The formula above spreads the values: controls 0 to 3 get about 0.02, 0.39, 0.76 and 0.07.
  // Seven shares no factor with 20, so the first 20 controls all differ. The choice is then set
  // apart to 0.5, the middle of its three values, which must show frame 2.
  if (IndexOf(kListenId) >= 0) Plug().SetParameterFromHost(IndexOf(kListenId), 0.5);
  const plug::PixelBuffer& shown = graphics->RenderAll();
  const plug::PixelBuffer background = DecodeResource(layout->background_id);
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlPlacement& c = controls[i];
    const bool is_switch = c.kind == ControlKind::kSwitch;
    const plug::PixelBuffer strip = DecodeResource(is_switch ? kListenSwitchResourceId : kKnobStripResourceId);
    const int frames = is_switch ? 3 : 20;
    const int frame = plug::KnobFrameFor(Plug().GetParameterNormalized(IndexOf(c.parameter_id)), frames);
    if (is_switch) {
      EXPECT_EQ(frame, 2);
    }
    const plug::PixelRect image = ImageRectOf(c);
    for (int candidate = 1; candidate <= frames; ++candidate) {
      // Starts from the bare background for every candidate, so nothing of the previous frame
      // remains under a translucent one. The match must hold for the right frame and fail for all
      // others, which also proves that the frames can be told apart.
      plug::PixelBuffer composed = background;
      composed.Blit(strip, {0, (candidate - 1) * 78, 78, candidate * 78}, image.left, image.top,
                    plug::BlendMode{}, image);
      EXPECT_EQ(DifferingPixels(shown, composed, image) == 0, candidate == frame)
          << "control " << i << " frame " << candidate << " of " << frame;
    }
  }
}

TEST_P(PluginEditor, EveryKnobTurnsByDragInOneGesture) {
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind == ControlKind::kSwitch) continue;
    const int index = IndexOf(controls[i].parameter_id);
    // Starting in the middle leaves room for the drag: 33 pixels up add 33 / 99 / 4, about 0.083,
    // giving 0.583, well short of the upper end.
    Plug().SetParameterFromHost(index, 0.5);
    host.ClearEdits();
    const int x = controls[i].left + 39, y = controls[i].top + 39;
    graphics->OnMouseDown(x, y, {});
    graphics->OnMouseDrag(x, y - 33, {});
    graphics->OnMouseUp(x, y - 33, {});
    EXPECT_NEAR(Plug().GetParameterNormalized(index), 0.5 + 33.0 / 99.0 / 4.0, 1e-9) << i;
    EXPECT_EQ(Kinds(), "BPPE") << i;
    for (const Edit& e : host.Edits()) EXPECT_EQ(e.index, index);
  }
}

// The shapers' editors.
class ShaperEditor : public PluginEditor {};

// The 78 image rows form three bands of 26: rows 0 to 25 choose 0, 26 to 51 choose 1, and 52 to 77
// choose 2. The clicks hit rows at the bands' edges, and their order makes each one change the
// value (0 to 1, 2, 0, 2), so each gives a full gesture. The last leaves "Sustain", which the
// typed entry then starts from.
TEST_P(ShaperEditor, ListenSwitchShowsAndSetsItsThreeValuesByClick) {
  const int position = ControlOf(kListenId);
  ASSERT_GE(position, 0);
  const int index = IndexOf(kListenId);
  auto* listen = dynamic_cast<ISwitchControlText*>(graphics->ControlAt(position));
  ASSERT_NE(listen, nullptr);
  const plug::PixelRect image = listen->ImageRect();
  struct Band {
    int y;  // within the band of the choice
    double plain;
    const char* readout;
  } bands[] = {{image.top + 26, 1.0, "Transient"}, {image.top + 52, 2.0, "Sustain"},
               {image.top + 25, 0.0, "Mix"},       {image.bottom - 1, 2.0, "Sustain"}};
  for (const Band& band : bands) {
    host.ClearEdits();
    Click(image.left + 39, band.y);
    EXPECT_DOUBLE_EQ(Plug().ParameterAt(index)->CurrentValue(), band.plain) << band.y;
    EXPECT_EQ(Kinds(), "BPE") << band.y;
    ASSERT_EQ(host.Edits().size(), 3u);
    // The host sees normalized values, so the choices 0, 1 and 2 arrive as 0, 0.5 and 1. Entry 1
    // is the change between begin and end; the size check above must come first.
    EXPECT_DOUBLE_EQ(host.Edits()[1].normalized, band.plain / 2.0);
    EXPECT_EQ(listen->ReadoutText(), band.readout);
    std::vector<std::string> readouts = DefaultReadouts();
    readouts[static_cast<size_t>(position)] = band.readout;
    EXPECT_TRUE(SameImage(graphics->RenderAll(), Expected(readouts))) << band.readout;
  }
  // The readout takes a typed choice; a text that is no choice changes nothing.
  Click(image.left + 39, listen->TextRect().bottom - 1);
  ASSERT_NE(graphics->ActiveValueEntry(), nullptr);
  EXPECT_EQ(graphics->ActiveValueEntry()->Text(), "Sustain");
  host.ClearEdits();
  Type("Transient");
  EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);
  EXPECT_DOUBLE_EQ(Plug().ParameterAt(index)->CurrentValue(), 1.0);
  EXPECT_EQ(Kinds(), "BPE");
  Click(image.left + 39, listen->TextRect().top);
  host.ClearEdits();
  Type("Loud");
  EXPECT_DOUBLE_EQ(Plug().ParameterAt(index)->CurrentValue(), 1.0);
  EXPECT_TRUE(host.Edits().empty());
  // The wheel steps along the choices; a double click selects like a press.
  graphics->OnMouseWheel(image.left + 39, image.top + 39, {}, -1.0);
  // The refused text left the value at 1, and a wheel step of -1.0 moves on to 2. The double click
  // at row 5 falls in the top band and so selects 0.
  EXPECT_DOUBLE_EQ(Plug().ParameterAt(index)->CurrentValue(), 2.0);
  graphics->OnMouseDoubleClick(image.left + 39, image.top + 5, {});
  EXPECT_DOUBLE_EQ(Plug().ParameterAt(index)->CurrentValue(), 0.0);
}

TEST_P(PluginEditor, TypedValuesInTheReadouts) {
  const struct {
    // The unit may be typed or left out, and a number out of range is limited: -30 for the output
    // becomes -24.
    std::uint32_t id;
    const char* typed;
    double plain;
    const char* readout;
  } cases[] = {{kTransientGainId, "-6", -6.0, "-6.0 dB"}, {kSustainGainId, "3.5 dB", 3.5, "3.5 dB"},
               {kOutputId, "-30", -24.0, "-24.0 dB"},     {kLinkId, "50", 50.0, "50.0 %"},
               {kSoftness, "-1", -1.0, "-1.0"}};
  int tried = 0;
  for (const auto& c : cases) {
    const int position = ControlOf(c.id);
    if (position < 0) continue;
    ++tried;
    auto* knob = dynamic_cast<IKnobMultiControlText*>(graphics->ControlAt(position));
    ASSERT_NE(knob, nullptr);
    Click(knob->TextRect().left + 39, knob->TextRect().top + 10);
    ASSERT_NE(graphics->ActiveValueEntry(), nullptr) << c.typed;
    EXPECT_EQ(graphics->ActiveValueEntry()->Rect(), knob->TextRect());
    // Cleared after the entry has opened, so the gesture counted below comes from the typing
    // alone.
    host.ClearEdits();
    Type(c.typed);
    EXPECT_EQ(graphics->ActiveValueEntry(), nullptr);
    EXPECT_DOUBLE_EQ(Plug().ParameterAt(IndexOf(c.id))->CurrentValue(), c.plain) << c.typed;
    EXPECT_EQ(knob->ReadoutText(), c.readout);
    EXPECT_EQ(Kinds(), "BPE") << c.typed;
  }
  // Parameters the plug-in lacks are skipped above, so this keeps the test from passing with
  // little or nothing tried.
  EXPECT_GE(tried, 2);
}

TEST_P(PluginEditor, AutomationFromAnotherThreadMovesOnlyItsControlAtTheNextRedraw) {
  // Leaves nothing waiting to be redrawn, so the first partial redraw below can report exactly one
  // control's rectangle.
  graphics->RenderAll();
  for (std::uint32_t id : {kTransientGainId, kLinkId, kListenId, std::uint32_t{kPower}}) {
    const int position = ControlOf(id);
    if (position < 0) continue;
    plug::IControl* control = graphics->ControlAt(position);
    const double before = control->Value();
    // Goes to the end farther from the present value, a move of at least half the range, so the
    // control has a real change to take up.
    const double value = before < 0.5 ? 1.0 : 0.0;
    std::thread automation([&] { Plug().SetParameterFromHost(IndexOf(id), value); });
    // Joining first means the parameter is already set when the control is read, so an unchanged
    // control value shows the hand-over waiting for the redraw and not a thread that has yet to
    // run.
    automation.join();
    EXPECT_EQ(control->Value(), before) << "the interface thread moves it, at its next redraw";
    EXPECT_EQ(graphics->RedrawDirty(), control->Rect()) << id;
    EXPECT_EQ(control->Value(), value) << id;
    // Held by value, so the full render on the next line cannot alter the image it is compared
    // with.
    const plug::PixelBuffer partly = graphics->Pixels();
    EXPECT_TRUE(SameImage(partly, graphics->RenderAll())) << "a partial redraw equals a full one";
    // A change that came from the host must not be reported back to it as an edit by the user.
    EXPECT_TRUE(host.Edits().empty());
  }
  EXPECT_TRUE(graphics->RedrawDirty().HasNoArea());
}

// GoogleTest accepts only letters, digits and underscores in a case name, so other characters are
// dropped; names must still differ afterwards. The cast is needed because isalnum is undefined for
// negative char values.
std::string CaseName(const ::testing::TestParamInfo<EditorCase>& info) {
  std::string name;
  for (const char* c = info.param.plugin->effect_name; *c != '\0'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}
INSTANTIATE_TEST_SUITE_P(Plugins, PluginEditor, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Shapers, ShaperEditor, ::testing::Values(kCases[1], kCases[2]), CaseName);

}  // namespace
}  // namespace editor_test
