// The graphics' 0xAARRGGBB words as pixels of the TrueColor visuals X servers
// offer: each component rounded to its mask's nearest step and put where the mask
// is, the bits outside the masks (a 32-bit visual's alpha) always set.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "framework/graphics/TrueColorFormat.h"

namespace {

using plug::TrueColorFormat;

struct Layout {
  const char* name;
  uint32_t red, green, blue;
  int depth;
  uint32_t opaque;   // the bits no mask covers
  bool keeps_words;  // red, green and blue where the graphics' words have them
};

const Layout kLayouts[] = {
    {"Rgb24", 0xFF0000, 0xFF00, 0xFF, 24, 0, true},
    {"Argb32", 0xFF0000, 0xFF00, 0xFF, 32, 0xFF000000, true},
    {"Bgr24", 0xFF, 0xFF00, 0xFF0000, 24, 0, false},
    {"Rgb30", 0x3FF00000, 0xFFC00, 0x3FF, 30, 0, false},
    {"Bgr30", 0x3FF, 0xFFC00, 0x3FF00000, 30, 0, false},
    {"Argb2101010", 0x3FF00000, 0xFFC00, 0x3FF, 32, 0xC0000000, false},
    {"Rgb565", 0xF800, 0x7E0, 0x1F, 16, 0, false},
    {"Argb1555", 0x7C00, 0x3E0, 0x1F, 16, 0x8000, false},
    {"Rgb332", 0xE0, 0x1C, 0x03, 8, 0, false},
};

// A component in a mask, worked out on its own terms: the nearest of the mask's steps.
uint32_t Placed(uint32_t value, uint32_t mask) {
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const double steps = static_cast<double>(mask >> shift);
  return static_cast<uint32_t>(std::lround(value * steps / 255.0)) << shift;
}

void PrintTo(const Layout& l, std::ostream* out) { *out << l.name; }

class TrueColorLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(TrueColorLayouts, EveryComponentValueGoesToItsNearestStepWithAlphaSet) {
  const Layout& l = GetParam();
  const TrueColorFormat format(l.red, l.green, l.blue, l.depth);
  ASSERT_TRUE(format.Usable());
  EXPECT_EQ(format.OpaqueBits(), l.opaque);
  EXPECT_EQ(format.KeepsWords(), l.keeps_words);
  // Each component through all its values, the others at odd values, and the
  // word's own alpha (which the pixel never takes) at 0.
  for (uint32_t v = 0; v < 256; ++v) {
    const uint32_t r = v, g = (v * 7 + 3) & 0xFF, b = 255 - v;
    const uint32_t expected = l.opaque | Placed(r, l.red) | Placed(g, l.green) | Placed(b, l.blue);
    ASSERT_EQ(format.Pixel(r << 16 | g << 8 | b), expected) << "at " << v;
  }
  if (l.keeps_words) {
    EXPECT_EQ(format.Pixel(0x00123456), l.opaque | 0x123456);
  }
}

INSTANTIATE_TEST_SUITE_P(Visuals, TrueColorLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrueColorFormat, MasksThatDescribeNoPixelAreRefused) {
  struct Refused {
    uint32_t red, green, blue;
    int depth;
  };
  const Refused refused[] = {
      {0xFF0000, 0xFF00, 0, 24},       // a component missing
      {0xFF0000, 0xFFFF00, 0xFF, 24},  // overlapping
      {0xFF0000, 0xF0F0, 0x0F, 24},    // not one run
      {0xF00F0000, 0xFF00, 0xFF, 32},  // not one run
      {0xFF000000, 0xFF00, 0xFF, 24},  // outside the depth
      {0xFF0000, 0xFF00, 0xFF, 0},     // no depth
      {0xFF0000, 0xFF00, 0xFF, 33},    // deeper than a word
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(TrueColorFormat(r.red, r.green, r.blue, r.depth).Usable())
        << std::hex << r.red << " " << r.green << " " << r.blue << " depth " << std::dec << r.depth;
  }
}

}  // namespace
