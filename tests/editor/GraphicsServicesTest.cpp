// The editor services on their own: loading images by resource id, the bitmap
// control, controls without a parameter, and a knob bound twice.
#include "EditorFixture.h"
#include "framework/graphics/IBitmapControl.h"
#include "framework/graphics/KnobFrame.h"

namespace editor_test {
namespace {

// Gives each test a second, empty 200 x 100 editor on the same plug as the opened one, so controls
// are numbered from 0 and pictures hold only what the test adds. Being a member of the derived
// class, own is destroyed before the plug it refers to.
class GraphicsServices : public OpenedEditor {
 protected:
  GraphicsServices() : own(Plug(), 200, 100, BrindleModuleResources()) {}
  plug::IGraphics own;
};

// The id picks the image, while the name only tells the format by its extension, in either case.
// That is why id 101 fails under a .bmp name and "uni-small.png" is enough without a folder.
TEST_F(GraphicsServices, ImagesLoadByIdOnlyAsPng) {
  EXPECT_TRUE(own.SetBackground(101, "resources/img/metal.png"));
  EXPECT_TRUE(own.SetBackground(101, "RESOURCES/IMG/METAL.PNG"));
  EXPECT_FALSE(own.SetBackground(101, "resources/img/metal.bmp")) << "format from the name";
  EXPECT_FALSE(own.SetBackground(999, "missing.png"));
  EXPECT_FALSE(own.SetBackground(101, nullptr));
  const plug::BitmapStrip strip = own.LoadBitmapStrip(102, "uni-small.png", 20);
  ASSERT_TRUE(strip.Valid());
  EXPECT_EQ(strip.width, 78);
  EXPECT_EQ(strip.height, 1560);
  EXPECT_EQ(strip.frames, 20);
  EXPECT_FALSE(strip.frames_horizontal);
  // 1560 rows / 20 frames = 78, so the frames are square.
  EXPECT_EQ(strip.FrameHeight(), 78);
  EXPECT_FALSE(own.LoadBitmapStrip(7, "x.png", 20).Valid());
  EXPECT_EQ(own.LoadBitmapStrip(102, "uni-small.png", 0).frames, 1) << "at least one frame";
  // An invalid strip draws nothing and says so.
  EXPECT_FALSE(own.DrawBitmapFrame(plug::BitmapStrip{}, {0, 0, 10, 10}, 1, plug::BlendMode{}));
  // AddControl returns the new control's index, and -1 for null.
  EXPECT_EQ(own.AddControl(nullptr), -1);
}

TEST_F(GraphicsServices, BitmapControlShowsTheFrameOfItsValueAndIgnoresDrags) {
  const plug::BitmapStrip strip = own.LoadBitmapStrip(102, "uni-small.png", 20);
  ASSERT_EQ(own.AddControl(std::make_unique<plug::IBitmapControl>(&Plug(), 10, 5, 3, strip)), 0);
  plug::IControl* control = own.ControlAt(0);
  // The size comes from one frame of the strip: 10 + 78 = 88 and 5 + 78 = 83.
  EXPECT_EQ(control->Rect(), (plug::PixelRect{10, 5, 88, 83}));
  // Sets the value from the plug-in's side, which must not count as an edit; the check for no
  // edits at the end covers this call as well as the mouse.
  own.SetParameterFromPlug(3, 1.0);
  const plug::PixelBuffer& shown = own.RenderAll();
  plug::PixelBuffer expected(200, 100);
  const plug::PixelBuffer image = DecodeResource(102);
  // Value 1 shows the last of the 20 frames, rows 19 * 78 = 1482 up to 1560. No background is set,
  // so the rest must equal an untouched buffer.
  expected.Blit(image, {0, 19 * 78, 78, 20 * 78}, 10, 5, plug::BlendMode{}, expected.Bounds());
  EXPECT_TRUE(SameImage(shown, expected));
  own.OnMouseDown(40, 40, {});
  own.OnMouseDrag(40, 0, {});
  own.OnMouseUp(40, 0, {});
  EXPECT_DOUBLE_EQ(control->Value(), 1.0);
  EXPECT_TRUE(host.Edits().empty());
}

TEST_F(GraphicsServices, AControlWithoutParameterNeverReachesThePlugIn) {
  const plug::BitmapStrip strip = own.LoadBitmapStrip(102, "uni-small.png", 20);
  // Index -1 binds the knob to no parameter. Every kind of mouse input follows, and none may
  // produce an edit, though the knob's own value changes and is still above 0 after the double
  // click.
  own.AddControl(std::make_unique<plug::IKnobMultiControl>(&Plug(), plug::PixelRect{0, 0, 78, 78}, -1, strip));
  own.OnMouseDown(39, 39, {});
  own.OnMouseDrag(39, 0, {});
  own.OnMouseUp(39, 0, {});
  own.OnMouseWheel(39, 39, {}, 5.0);
  own.OnMouseDoubleClick(39, 39, {});
  EXPECT_TRUE(host.Edits().empty());
  EXPECT_GT(own.ControlAt(0)->Value(), 0.0) << "it turns all the same";
}

TEST_F(GraphicsServices, TwoControlsOfOneParameterMoveTogether) {
  const plug::BitmapStrip strip = own.LoadBitmapStrip(102, "uni-small.png", 20);
  own.AddControl(std::make_unique<plug::IKnobMultiControl>(&Plug(), plug::PixelRect{0, 0, 78, 78}, 2, strip));
  own.AddControl(std::make_unique<plug::IKnobMultiControl>(&Plug(), plug::PixelRect{100, 0, 178, 78}, 2, strip));
  // Only the first knob lies under the pointer, as the second starts at x 100. The second has to
  // follow through the shared parameter, with no frame drawn in between.
  own.OnMouseWheel(39, 39, {}, 10.0);
  EXPECT_DOUBLE_EQ(own.ControlAt(1)->Value(), own.ControlAt(0)->Value());
  EXPECT_NEAR(Normalized(2), own.ControlAt(0)->Value(), 1e-12);
}

TEST_F(GraphicsServices, HorizontalStripsAndTheHorizontalKnob) {
  // A strip of frames side by side: frame k takes columns (k - 1) w / N to k w / N.
  own.SetBackground(101, "metal.png");
  plug::BitmapStrip strip = own.LoadBitmapStrip(101, "metal.png", 3, true);
  ASSERT_TRUE(strip.Valid());
  EXPECT_EQ(strip.FrameWidth(), 283);
  own.AddControl(std::make_unique<plug::IKnobMultiControl>(&Plug(), plug::PixelRect{0, 0, 100, 50}, 4, strip,
                                                           plug::IKnobControl::kHorizontal, 1.0));
  Plug().SetParameterFromHost(4, 0.0);
  host.ClearEdits();
  own.OnMouseDown(10, 10, {});
  // The drag also goes 30 down, which a horizontal knob must ignore: 50 / 100 * 1.0 gives exactly
  // 0.5 from the start value 0.
  own.OnMouseDrag(60, 40, {});  // 50 right over a 100-wide knob geared 1: +0.5
  own.OnMouseUp(60, 40, {});
  EXPECT_NEAR(Normalized(4), 0.5, 1e-12);
  const plug::PixelBuffer& shown = own.RenderAll();
  const plug::PixelBuffer metal = DecodeResource(101);
  // Frame 2 of 3 (value 0.5): columns 283 to 566 of the image, cut to the 100 x 50 knob.
  EXPECT_EQ(shown.At(0, 0), metal.At(283, 0));
  EXPECT_EQ(shown.At(99, 49), metal.At(283 + 99, 49));
  EXPECT_EQ(shown.At(100, 0), metal.At(100, 0)) << "outside the knob: the background";
}

// A control that records the frame calls and the showing it hears of, and paints
// its rectangle one colour.
class Recorder : public plug::IControl {
 public:
  Recorder(plug::IPlugBase* plug, const plug::PixelRect& rect, uint32_t colour)
      : plug::IControl(plug, rect), colour_(colour) {}
  // Fills the whole rectangle and counts the call, so a test can tell a redraw from pixels that
  // were merely left alone.
  bool Draw(plug::IGraphics& graphics) override {
    graphics.FillRect(rect_, colour_);
    ++draws;
    return true;
  }
  // Keeps the time as passed in, so a test can check that each frame hands its own time on
  // unchanged.
  void OnFrame(std::chrono::steady_clock::time_point now) override { frames.push_back(now); }
  void OnShown(bool shown) override { showings.push_back(shown); }
  std::vector<std::chrono::steady_clock::time_point> frames;
  std::vector<bool> showings;
  int draws = 0;

 private:
  uint32_t colour_;
};

TEST_F(GraphicsServices, DirtyControlsApartAreRedrawnApartAndOverlappingOnesTogether) {
  // The raw pointers stay usable after the controls are handed over, because own keeps them alive
  // until the test ends.
  auto* left = new Recorder(&Plug(), {0, 0, 20, 20}, 0xFFFF0000u);
  auto* right = new Recorder(&Plug(), {150, 60, 200, 100}, 0xFF00FF00u);
  auto* over_right = new Recorder(&Plug(), {140, 50, 160, 70}, 0xFF0000FFu);
  own.AddControl(std::unique_ptr<plug::IControl>(left));
  own.AddControl(std::unique_ptr<plug::IControl>(right));
  own.AddControl(std::unique_ptr<plug::IControl>(over_right));
  // Draws each control once and leaves nothing dirty, so the draw counts below start from 1.
  own.RenderAll();
  EXPECT_TRUE(own.RedrawDirty().HasNoArea());
  EXPECT_TRUE(own.DirtyRegions().empty());

  left->SetDirty();
  right->SetDirty();
  EXPECT_EQ(own.RedrawDirty(), (plug::PixelRect{0, 0, 200, 100})) << "the rectangle around both";
  EXPECT_EQ(own.DirtyRegions(), (std::vector<plug::PixelRect>{{0, 0, 20, 20}, {150, 60, 200, 100}}));
  // The one overlapping the right control was drawn with it (it lies on top), the
  // empty space between them not at all.
  EXPECT_EQ(over_right->draws, 2);
  // (155, 65) lies where the two right-hand rectangles overlap, and the control added later wins.
  // (180, 80) belongs to the right control alone.
  EXPECT_EQ(own.Pixels().At(155, 65), 0xFF0000FFu);
  EXPECT_EQ(own.Pixels().At(180, 80), 0xFF00FF00u);

  // Marked in the opposite order, yet the regions list the left one first. The region on the right
  // is just the dirty control's rectangle; the clean control beneath it does not widen it.
  over_right->SetDirty();
  left->SetDirty();
  own.RedrawDirty();
  EXPECT_EQ(own.DirtyRegions(), (std::vector<plug::PixelRect>{{0, 0, 20, 20}, {140, 50, 160, 70}}));
}

TEST_F(GraphicsServices, AFrameAsksEveryControlForItsNewsAndShowingIsToldOnce) {
  auto* control = new Recorder(&Plug(), {0, 0, 20, 20}, 0xFFFF0000u);
  own.AddControl(std::unique_ptr<plug::IControl>(control));
  const auto start = std::chrono::steady_clock::now();
  own.RenderFrame(start);
  own.RenderFrame(start + std::chrono::milliseconds(40));
  EXPECT_EQ(control->frames, (std::vector<std::chrono::steady_clock::time_point>{
                                 start, start + std::chrono::milliseconds(40)}));
  EXPECT_FALSE(own.Shown());
  own.SetShown(true);
  // Repeating the same state must not reach the control again: three calls, but only two notices,
  // one for each real change.
  own.SetShown(true);
  own.SetShown(false);
  EXPECT_EQ(control->showings, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace editor_test
