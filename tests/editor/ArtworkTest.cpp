// The committed images are what their generator draws, and they keep the shapes the
// editor relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "effect/editor/BrindleEditorLayout.h"
#include "tests/editor/ReadPngFile.h"

namespace {

using editor_test::ReadPngFile;

// A pixel packs alpha in its top byte, then red, green and blue. For example, 0xFFE08020 splits
// into alpha 255, red 224, green 128 and blue 32, which Orange accepts and White rejects.
int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }
int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
// Alpha is ignored here, while Orange also demands a nearly opaque pixel. No pixel can be both:
// White needs blue above 200, Orange blue below 80.
bool White(uint32_t p) { return Red(p) > 200 && Green(p) > 200 && Blue(p) > 200; }
bool Orange(uint32_t p) { return Alpha(p) > 200 && Red(p) > 200 && Green(p) > 90 && Green(p) < 190 && Blue(p) < 80; }

// Runs the generator into a temporary directory, then compares its images with the committed ones
// pixel by pixel. The file names come from the layouts, so a new background or control image is
// covered without a change here; a name shared by several controls is just compared again.
TEST(Artwork, GeneratorDrawsTheCommittedImages) {
  const std::string out = ::testing::TempDir() + "/artwork";
  ASSERT_EQ(std::system(("mkdir -p " + out).c_str()), 0);
  const std::string command = std::string(BRINDLE_ARTWORK_TOOL) + " " + BRINDLE_ARTWORK_FONT + " " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> names = {"uni-small.png"};
  for (const brindle_editor::EditorLayout* layout : brindle_editor::kEditorLayouts) {
    names.push_back(brindle_editor::FileNameOf(layout->background_name));
    for (const brindle_editor::ControlPlacement& control : brindle_editor::ControlsOf(*layout))
      if (control.image_name != nullptr) names.push_back(brindle_editor::FileNameOf(control.image_name));
  }
  for (const std::string& name : names) {
    const plug::PixelBuffer drawn = ReadPngFile(out + "/" + name);
    const plug::PixelBuffer committed = ReadPngFile(std::string(BRINDLE_IMAGE_DIR) + "/" + name);
    // The sizes must match before the loop, which reads both images with the drawn one's
    // coordinates.
    ASSERT_EQ(drawn.Width(), committed.Width()) << name;
    ASSERT_EQ(drawn.Height(), committed.Height()) << name;
    // Counting the differences gives one failure per image instead of one per pixel.
    int differing = 0;
    for (int y = 0; y < drawn.Height(); ++y)
      for (int x = 0; x < drawn.Width(); ++x) differing += drawn.At(x, y) != committed.At(x, y);
    EXPECT_EQ(differing, 0) << name << ": regenerate with the brindle-artwork target";
  }
}

TEST(Artwork, BackgroundRunsFromDarkRedToBlackWithWhiteLettering) {
  const plug::PixelBuffer metal = ReadPngFile(std::string(BRINDLE_IMAGE_DIR) + "/metal.png");
  ASSERT_EQ(metal.Width(), 849);
  ASSERT_EQ(metal.Height(), 155);
  // Mean colour of a column band well away from the lettering and the knobs.
  auto mean = [&](int x0, int x1, int (*channel)(uint32_t)) {
    double sum = 0;
    int n = 0;
    // Eight rows of the band are averaged, so a 20-column band gives 160 samples; n advances
    // together with x.
    for (int y = 28; y < 36; ++y)
      for (int x = x0; x < x1; ++x, ++n) sum += channel(metal.At(x, y));
    return sum / n;
  };
  EXPECT_GT(mean(0, 20, Red), 2.0 * mean(0, 20, Green)) << "red on the left";
  EXPECT_GT(mean(0, 20, Red), 60.0);
  EXPECT_LT(mean(829, 849, Red), 40.0) << "nearly black on the right";
  EXPECT_LT(mean(829, 849, Green), 40.0);
  // Brushed: rows differ more than neighbouring pixels along a row.
  double along = 0, across = 0;
  // Both sums take 100 differences from the same starting pixels, so they compare directly without
  // dividing.
  for (int x = 300; x < 400; ++x) {
    along += std::abs(Red(metal.At(x + 1, 30)) - Red(metal.At(x, 30)));
    across += std::abs(Red(metal.At(x, 31)) - Red(metal.At(x, 30)));
  }
  EXPECT_GT(across, along);
  // White ink of the title in its corner and of each caption in rows 133 to 146.
  auto white_box = [&](int x0, int x1, int y0, int y1, int* left, int* right, int* top, int* bottom) {
    *left = 1 << 20, *right = -1, *top = 1 << 20, *bottom = -1;
    // Right and bottom are one past the last white pixel: ink in columns 4 to 177 gives left 4 and
    // right 178. Without any white pixel, right and bottom stay -1.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = metal.At(x, y);
        if (Red(p) > 200 && Green(p) > 200 && Blue(p) > 200) {
          *left = std::min(*left, x), *right = std::max(*right, x + 1);
          *top = std::min(*top, y), *bottom = std::max(*bottom, y + 1);
        }
      }
  };
  int l, r, t, b;
  white_box(0, 300, 0, 40, &l, &r, &t, &b);
  EXPECT_NEAR(l, 4, 2);
  EXPECT_NEAR(r, 178, 3);
  EXPECT_NEAR(t, 3, 1);
  EXPECT_NEAR(b, 26, 1);
  // The search starts at row 119, above the permitted rows, so a caption drawn too high shows up
  // in the box and fails the check on its top.
  for (int centre : {66, 164, 269, 373, 475, 578, 681, 787}) {
    white_box(centre - 50, centre + 50, 119, 155, &l, &r, &t, &b);
    // An empty box has to stop the test here, since its top of 1 << 20 and bottom of -1 would pass
    // the next two checks.
    ASSERT_GT(r, 0) << centre;
    EXPECT_GE(t, 133) << centre;
    EXPECT_LE(b, 147) << centre;
    EXPECT_NEAR((l + r) / 2.0, centre, 2.0) << centre;
  }
}

TEST(Artwork, KnobFramesTurnFromLowerLeftToLowerRightLightingDots) {
  // The strip stacks 20 square frames of 78 pixels, hence the height of 1560; frame f starts at
  // row f * 78.
  const plug::PixelBuffer strip = ReadPngFile(std::string(BRINDLE_IMAGE_DIR) + "/uni-small.png");
  ASSERT_EQ(strip.Width(), 78);
  ASSERT_EQ(strip.Height(), 1560);
  int previous_lit = -1;
  for (int frame = 0; frame < 20; ++frame) {
    const int top = frame * 78;
    // Transparent corners, an opaque dark body.
    EXPECT_EQ(Alpha(strip.At(0, top)), 0);
    EXPECT_EQ(Alpha(strip.At(77, top + 77)), 0);
    // A point 25 pixels below the centre lies outside the pointer's radius of 21 and inside the
    // ring of dots, which begins at 32.
    const uint32_t body = strip.At(39, top + 39 + 25);
    EXPECT_EQ(Alpha(body), 255);
    EXPECT_LT(Red(body), 90);
    // The pointer: orange pixels inside the cap, their mean angle from straight up.
    double sx = 0, sy = 0;
    int lit = 0;
    for (int y = 0; y < 78; ++y)
      for (int x = 0; x < 78; ++x) {
        // Pixel centres lie at half coordinates, so columns 38 and 39 fall at -0.5 and +0.5,
        // evenly about the middle.
        const double dx = x + 0.5 - 39, dy = y + 0.5 - 39;
        const double r = std::hypot(dx, dy);
        if (!Orange(strip.At(x, top + y))) continue;
        if (r < 21) sx += dx, sy += dy;
        if (r > 32) ++lit;  // the ring of dots
      }
    // Image rows grow downwards, so sy is negated, and sx comes first to measure clockwise from
    // straight up: sums of -10 and 10 give -135 degrees, the lower left. The sums need no
    // division, as scaling both leaves the angle alone. With no pointer pixels the result is 180,
    // which fails in any frame.
    const double angle = std::atan2(sx, -sy) * 180.0 / M_PI;
    // Frames are 270 / 19, about 14.2 degrees, apart. The tolerance of 6 is under half of that, so
    // a neighbouring frame's angle can't pass.
    EXPECT_NEAR(angle, -135.0 + 270.0 * frame / 19.0, 6.0) << "frame " << frame + 1;
    // The count is of orange pixels, not whole dots, and must grow strictly from frame to frame.
    EXPECT_GT(lit, previous_lit) << "more dots lit in frame " << frame + 1;
    previous_lit = lit;
  }
}

// The ink box of the white pixels inside an area; right < 0 when there are none.
struct Ink {
  // The extreme starting values let the first white pixel set all four edges; right and bottom are
  // exclusive.
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
Ink WhiteInk(const plug::PixelBuffer& image, int x0, int x1, int y0, int y1) {
  Ink ink;
  // The area is clipped to the image, so callers may pass one that reaches past an edge: a centre
  // of 39 less 50 starts at column 0, not -11.
  for (int y = std::max(0, y0); y < std::min(image.Height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(image.Width(), x1); ++x)
      if (White(image.At(x, y))) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
      }
  return ink;
}

TEST(Artwork, EveryBackgroundHasItsLayoutsSizeTitleAndCaptions) {
  for (const brindle_editor::EditorLayout* layout : brindle_editor::kEditorLayouts) {
    const std::string name = brindle_editor::FileNameOf(layout->background_name);
    const plug::PixelBuffer background = ReadPngFile(std::string(BRINDLE_IMAGE_DIR) + "/" + name);
    ASSERT_EQ(background.Width(), layout->width) << name;
    ASSERT_EQ(background.Height(), layout->height) << name;
    // Only the left and top edges are checked, so the title may have any length.
    const Ink title = WhiteInk(background, 0, layout->width, 0, 30);
    EXPECT_NEAR(title.left, 4, 2) << name;
    EXPECT_NEAR(title.top, 3, 1) << name;
    // Under each control its caption, centred, in the rows below its readout.
    for (const brindle_editor::ControlPlacement& control : brindle_editor::ControlsOf(*layout)) {
      // A caption_centre of 0 means the middle of the 78-pixel-wide control: left 27 gives 66.
      const double centre = control.caption_centre != 0 ? control.caption_centre : control.left + 39.0;
      const int top = control.top + brindle_editor::kCaptionInkTop;
      // The area extends beyond the 14 permitted rows on both sides, so a misplaced caption is
      // found and fails below.
      const Ink caption = WhiteInk(background, int(centre) - 50, int(centre) + 50, top - 10, top + 20);
      ASSERT_GT(caption.right, 0) << name << " " << control.parameter_id;
      EXPECT_GE(caption.top, top) << name << " " << control.parameter_id;
      EXPECT_LE(caption.bottom, top + 14) << name << " " << control.parameter_id;
      EXPECT_NEAR((caption.left + caption.right) / 2.0, centre, 2.0) << name << " " << control.parameter_id;
      // Nothing white where the control and its readout are drawn.
      EXPECT_LT(WhiteInk(background, control.left, control.left + 78, control.top, top - 3).right, 0)
          << name << " " << control.parameter_id;
    }
  }
}

TEST(Artwork, SwitchFramesLightTheBandOfTheirChoice) {
  const plug::PixelBuffer strip = ReadPngFile(std::string(BRINDLE_IMAGE_DIR) + "/switch-listen.png");
  ASSERT_EQ(strip.Width(), 78);
  ASSERT_EQ(strip.Height(), 3 * 78);
  for (int frame = 0; frame < 3; ++frame) {
    for (int band = 0; band < 3; ++band) {
      int orange = 0, white = 0;
      // Frame and band both count from the top: frame 1, band 2 covers rows 130 to 155.
      for (int y = frame * 78 + band * 26; y < frame * 78 + (band + 1) * 26; ++y)
        for (int x = 0; x < 78; ++x) orange += Orange(strip.At(x, y)), white += White(strip.At(x, y));
      if (band == frame)
        EXPECT_GT(orange, 50) << "frame " << frame + 1 << " lights its band";
      else
        EXPECT_EQ(orange, 0) << "frame " << frame + 1 << " band " << band;
      EXPECT_EQ(white, 0);
    }
  }
}

}  // namespace
