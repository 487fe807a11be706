// The committed images are what their generator draws, and they keep the shapes the
// editor relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/graphics/PngCodec.h"

namespace {

// The decoder's result is not passed on, so callers check the size of the image before they read
// pixels from it.
plug::PixelBuffer ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  plug::PixelBuffer image;
  plug::DecodePng(bytes.data(), bytes.size(), &image);
  return image;
}

// Pixels are packed with alpha in the top byte, then red, green and blue: 0xFF204060 has alpha
// 255, red 32, green 64 and blue 96.
int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }
int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
// The upper bounds on green and blue keep white and pale pixels out; the alpha bound keeps out
// faint edge pixels.
bool Orange(uint32_t p) { return Alpha(p) > 200 && Red(p) > 200 && Green(p) > 90 && Green(p) < 190 && Blue(p) < 80; }

// Runs the generator into a temporary directory and compares its output with the committed files
// pixel by pixel, so a change to the generator or to an image alone fails here.
TEST(Artwork, GeneratorDrawsTheCommittedImages) {
  const std::string out = ::testing::TempDir() + "/artwork";
  ASSERT_EQ(std::system(("mkdir -p " + out).c_str()), 0);
  const std::string command = std::string(BRINDLE_ARTWORK_TOOL) + " " + BRINDLE_ARTWORK_FONT + " " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"metal.png", "uni-small.png"}) {
    const plug::PixelBuffer drawn = ReadPng(out + "/" + name);
    const plug::PixelBuffer committed = ReadPng(std::string(BRINDLE_IMAGE_DIR) + "/" + name);
    // Sizes must agree before the loop, because the committed image is read at the drawn one's
    // coordinates.
    ASSERT_EQ(drawn.Width(), committed.Width()) << name;
    ASSERT_EQ(drawn.Height(), committed.Height()) << name;
    // Counted instead of asserted per pixel, so a changed image gives one message with the number
    // of differing pixels.
    int differing = 0;
    for (int y = 0; y < drawn.Height(); ++y)
      for (int x = 0; x < drawn.Width(); ++x) differing += drawn.At(x, y) != committed.At(x, y);
    EXPECT_EQ(differing, 0) << name << ": regenerate with the brindle-artwork target";
  }
}

TEST(Artwork, BackgroundRunsFromDarkRedToBlackWithWhiteLettering) {
  const plug::PixelBuffer metal = ReadPng(std::string(BRINDLE_IMAGE_DIR) + "/metal.png");
  ASSERT_EQ(metal.Width(), 849);
  ASSERT_EQ(metal.Height(), 155);
  // Mean colour of a column band well away from the lettering and the knobs.
  auto mean = [&](int x0, int x1, int (*channel)(uint32_t)) {
    double sum = 0;
    int n = 0;
    // Eight rows, 28 to 35; a band of 20 columns averages 160 pixels.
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
  // Over the same 100 columns, `along` sums the steps in red between neighbours within row 30 and
  // `across` the steps from row 30 to row 31. Horizontal brushing makes the second sum larger.
  for (int x = 300; x < 400; ++x) {
    along += std::abs(Red(metal.At(x + 1, 30)) - Red(metal.At(x, 30)));
    across += std::abs(Red(metal.At(x, 31)) - Red(metal.At(x, 30)));
  }
  EXPECT_GT(across, along);
  // White ink of the title in its corner and of each caption in rows 133 to 146.
  auto white_box = [&](int x0, int x1, int y0, int y1, int* left, int* right, int* top, int* bottom) {
    *left = 1 << 20, *right = -1, *top = 1 << 20, *bottom = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = metal.At(x, y);
        // All three channels must be bright, which keeps the red of the background out of the box.
        if (Red(p) > 200 && Green(p) > 200 && Blue(p) > 200) {
          *left = std::min(*left, x), *right = std::max(*right, x + 1);
          *top = std::min(*top, y), *bottom = std::max(*bottom, y + 1);
        }
      }
  };
  // Right and bottom are exclusive. When no white pixel is found, r and b stay at -1.
  int l, r, t, b;
  white_box(0, 300, 0, 40, &l, &r, &t, &b);
  EXPECT_NEAR(l, 4, 2);
  EXPECT_NEAR(r, 178, 3);
  EXPECT_NEAR(t, 3, 1);
  EXPECT_NEAR(b, 26, 1);
  // The captions are not evenly spaced (66 to 164 is 98 pixels, 164 to 269 is 105), so their
  // centres are listed and not computed.
  for (int centre : {66, 164, 269, 373, 475, 578, 681, 787}) {
    // The search starts at row 119, above the rows allowed for captions, so ink that sits too high
    // is found and fails the check on t.
    white_box(centre - 50, centre + 50, 119, 155, &l, &r, &t, &b);
    ASSERT_GT(r, 0) << centre;
    EXPECT_GE(t, 133) << centre;
    EXPECT_LE(b, 147) << centre;
    EXPECT_NEAR((l + r) / 2.0, centre, 2.0) << centre;
  }
}

// The strip holds 20 frames of 78 by 78 pixels stacked downwards, which makes 1560 rows.
TEST(Artwork, KnobFramesTurnFromLowerLeftToLowerRightLightingDots) {
  const plug::PixelBuffer strip = ReadPng(std::string(BRINDLE_IMAGE_DIR) + "/uni-small.png");
  ASSERT_EQ(strip.Width(), 78);
  ASSERT_EQ(strip.Height(), 1560);
  // Starts below zero so that the first frame passes the strict comparison only if at least no
  // count is missing: 0 lit dots pixels are allowed there.
  int previous_lit = -1;
  for (int frame = 0; frame < 20; ++frame) {
    const int top = frame * 78;
    // Transparent corners, an opaque dark body.
    EXPECT_EQ(Alpha(strip.At(0, top)), 0);
    EXPECT_EQ(Alpha(strip.At(77, top + 77)), 0);
    // 25 pixels below the centre lies outside the cap (radius 21) and inside the ring of dots
    // (radius 32), so neither the pointer nor a lit dot is sampled.
    const uint32_t body = strip.At(39, top + 39 + 25);
    EXPECT_EQ(Alpha(body), 255);
    EXPECT_LT(Red(body), 90);
    // The pointer: orange pixels inside the cap, their mean angle from straight up.
    double sx = 0, sy = 0;
    int lit = 0;
    for (int y = 0; y < 78; ++y)
      for (int x = 0; x < 78; ++x) {
        // Measured from pixel centres: the middle of the frame falls between columns 38 and 39,
        // which get -0.5 and 0.5.
        const double dx = x + 0.5 - 39, dy = y + 0.5 - 39;
        const double r = std::hypot(dx, dy);
        if (!Orange(strip.At(x, top + y))) continue;
        if (r < 21) sx += dx, sy += dy;
        if (r > 32) ++lit;  // the ring of dots
      }
    // Rows grow downwards, so sy is negated: 0 is straight up and positive angles turn clockwise.
    // A pointer to the right (sx > 0, sy = 0) gives 90.
    const double angle = std::atan2(sx, -sy) * 180.0 / M_PI;
    // The frames span -135 to 135 degrees in 19 steps of about 14.2. The tolerance of 6 is under
    // half a step, so the pointer of a neighbouring frame does not pass.
    EXPECT_NEAR(angle, -135.0 + 270.0 * frame / 19.0, 6.0) << "frame " << frame + 1;
    EXPECT_GT(lit, previous_lit) << "more dots lit in frame " << frame + 1;
    previous_lit = lit;
  }
}

}  // namespace
