/*
 * Checks font lookup, measuring and drawing by rendering short strings onto small black images and
 * finding the pixels that changed. Glyph shapes depend on the installed fonts, so position and
 * size are mostly tested as ranges rather than exact pictures. Each test makes its own renderer.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/graphics/TextRenderer.h"

namespace {

plug::TextStyle WhiteBold(int size) {
  return plug::TextStyle("Verdana", size, plug::ArgbColor{255, 255, 255, 255}, plug::TextStyle::kBold,
                         plug::TextStyle::kAlignCentre);
}

// The box around all changed pixels, with right and bottom exclusive. It starts inside out, so the
// first pixel found sets all four edges. While pixels is 0 the edges mean nothing.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, pixels = 0;
};

Ink InkOf(const plug::PixelBuffer& image, uint32_t background) {
  Ink ink;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.At(x, y) != background) {
        ink.left = std::min(ink.left, x);
        // One past the pixel: a single inked pixel at x 5 gives left 5 and right 6, a width of 1.
        ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y + 1);
        ++ink.pixels;
      }
  return ink;
}

TEST(TextRenderer, VerdanaOrDejaVuSansBoldStandsIn) {
  plug::TextRenderer renderer;
  const std::string file = renderer.FaceFileFor(WhiteBold(10));
  ASSERT_FALSE(file.empty());
  if (plug::FindFontFile("Verdana", true, false).empty()) {
    EXPECT_NE(file.find("DejaVuSans-Bold"), std::string::npos) << file;
  }
}

TEST(TextRenderer, FontconfigAnswersOnlyTheAskedFamily) {
  // Fontconfig normally answers an unknown family with its nearest match. FindFontFile has to
  // return an empty path instead, so that the caller can choose the substitute.
  EXPECT_TRUE(plug::FindFontFile("No Such Family Anywhere", false, false).empty());
  EXPECT_FALSE(plug::FindFontFile("DejaVu Sans", true, false).empty());
  EXPECT_TRUE(plug::FindFontFile("", false, false).empty());
}

TEST(TextRenderer, CentredFromTheTopRowOfTheRectangle) {
  plug::TextRenderer renderer;
  plug::PixelBuffer image(120, 40, 0xFF000000u);
  const plug::PixelRect rect{20, 10, 98, 30};  // centre line x = 59
  ASSERT_TRUE(renderer.Draw(image, WhiteBold(10), "10.0 ms", rect, image.Bounds(), false));
  const Ink ink = InkOf(image, 0xFF000000u);
  ASSERT_GT(ink.pixels, 20);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 10 + 10);  // inside the 10-pixel cell
  // The tolerance of 2 pixels allows for uneven space beside the first and last glyphs.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 59.0, 2.0);
  // Bright ink: the text is white.
  uint32_t brightest = 0;
  // Looks at the blue channel alone, which is enough for white text on black.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) brightest = std::max(brightest, image.At(x, y) & 0xFFu);
  EXPECT_EQ(brightest, 255u);
}

TEST(TextRenderer, MeasureOnlyDrawsNothingAndClipHolds) {
  plug::TextRenderer renderer;
  plug::PixelBuffer image(120, 40, 0xFF000000u);
  plug::PixelRect extent;
  ASSERT_TRUE(renderer.Draw(image, WhiteBold(10), "-30.0 dB", {0, 0, 120, 20}, image.Bounds(), true,
                            &extent));
  EXPECT_EQ(InkOf(image, 0xFF000000u).pixels, 0);
  EXPECT_GT(extent.Width(), 20);
  EXPECT_EQ(extent.Height(), 10);
  // The text is centred on x 60 and more than 20 pixels wide, so this clip edge cuts right through
  // it.
  renderer.Draw(image, WhiteBold(10), "-30.0 dB", {0, 0, 120, 20}, {0, 0, 60, 40}, false);
  EXPECT_LE(InkOf(image, 0xFF000000u).right, 60);
}

TEST(TextRenderer, LongerTextIsWiderAndEmptyTextDrawsNothing) {
  plug::TextRenderer renderer;
  EXPECT_GT(renderer.Advance(WhiteBold(10), "100.0 %"), renderer.Advance(WhiteBold(10), "10.0 %"));
  EXPECT_EQ(renderer.Advance(WhiteBold(10), ""), 0);
  plug::PixelBuffer image(10, 10, 0xFF000000u);
  // Empty text counts as success, not as a failure to draw.
  EXPECT_TRUE(renderer.Draw(image, WhiteBold(10), "", {0, 0, 10, 10}, image.Bounds(), false));
  EXPECT_EQ(InkOf(image, 0xFF000000u).pixels, 0);
}

TEST(TextRenderer, CachedFaceOfAnotherRendererIsNotTrusted) {
  // The style outlives the first renderer, so a cached face that is tied to the style or to a
  // renderer's address would be stale by the time the second one asks.
  const plug::TextStyle style = WhiteBold(10);
  {
    plug::TextRenderer first;
    EXPECT_GT(first.Advance(style, "2.0"), 0);
  }
  plug::TextRenderer second;  // may well live where the first did
  EXPECT_GT(second.Advance(style, "2.0"), 0);
}

}  // namespace
