/*
 * Checks the calculations beneath the editor without a window or a host: rectangle arithmetic, the
 * choice of knob frame, blending, PNG coding and resource lookup. Each test builds its own small
 * input and compares exact results. Pixels are 32-bit words with alpha in the top byte, then red,
 * green and blue, and rectangles leave out their right and bottom edges.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/graphics/KnobFrame.h"
#include "framework/graphics/ModuleResources.h"
#include "framework/graphics/PixelBuffer.h"
#include "framework/graphics/PixelRect.h"
#include "framework/graphics/PngCodec.h"

namespace {

using plug::PixelRect;

TEST(PixelRect, EmptyRectangleContainsNoPoint) {
  const PixelRect empty;
  EXPECT_TRUE(empty.Empty());
  EXPECT_FALSE(empty.Contains(0, 0));
  const PixelRect r{27, 119, 105, 139};
  EXPECT_TRUE(r.Contains(27, 119));
  EXPECT_TRUE(r.Contains(104, 138));
  EXPECT_FALSE(r.Contains(105, 138));  // right and bottom are exclusive
  EXPECT_FALSE(r.Contains(104, 139));
  EXPECT_FALSE(r.Contains(26, 119));
}

TEST(PixelRect, UnionAndIntersection) {
  const PixelRect a{0, 0, 10, 10}, b{5, 5, 20, 20}, far{30, 30, 40, 40};
  EXPECT_EQ(a.Union(b), (PixelRect{0, 0, 20, 20}));
  EXPECT_EQ(a.Intersection(b), (PixelRect{5, 5, 10, 10}));
  EXPECT_TRUE(a.Intersection(far).Empty());
  // An empty rectangle adds nothing to a union, so collecting areas can start from a default one
  // without stretching the result.
  EXPECT_EQ(PixelRect{}.Union(far), far);
}

TEST(KnobFrame, OneBasedNearestFrameHalvesUp) {
  // With 20 frames the choice is floor(19 * value + 0.5) + 1, with the value held to 0 to 1. For
  // 0.75 that is floor(14.75) + 1 = 15, and for 0.3162 it is floor(6.51) + 1 = 7.
  struct Case {
    double value;
    int frame;
  } cases[] = {{0.0, 1},    {1.0, 20},   {0.5, 11},  // 19 * 0.5 + 0.5 = 10: halves go up
               {0.02, 1},   {0.98, 20},  {-0.5, 1},         {3.0, 20},
               {0.3162, 7}, {0.75, 15}};
  for (const Case& c : cases) EXPECT_EQ(plug::KnobFrameFor(c.value, 20), c.frame) << c.value;
  // NaN compares false with every limit, so clamping by comparison alone may let it through. It
  // has to end up on the first frame.
  EXPECT_EQ(plug::KnobFrameFor(std::nan(""), 20), 1);
}

TEST(PixelBuffer, OverBlendsByAlphaAndWeight) {
  plug::PixelBuffer target(2, 1, 0xFF000000u);
  plug::PixelBuffer image(2, 1, 0);
  image.At(0, 0) = 0xFFFFFFFFu;  // opaque white
  image.At(1, 0) = 0x80FF0000u;  // half-transparent red
  // Source colours are not premultiplied: full red at alpha 0x80 over black gives 255 * 128 / 255
  // = 128, or 0x80, and the target stays opaque.
  target.Blit(image, image.Bounds(), 0, 0, plug::BlendMode{}, target.Bounds());
  EXPECT_EQ(target.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(target.At(1, 0), 0xFF800000u);

  plug::PixelBuffer weighted(1, 1, 0xFF000000u);
  // The source rectangle takes only the white pixel. Half of 255 is 127.5, which rounds up to
  // 0x80.
  weighted.Blit(image, {0, 0, 1, 1}, 0, 0, plug::BlendMode{plug::BlendMode::kOver, 0.5f},
                weighted.Bounds());
  EXPECT_EQ(weighted.At(0, 0), 0xFF808080u);
}

TEST(PixelBuffer, BlitStaysInsideClipAndBounds) {
  plug::PixelBuffer target(4, 4, 0xFF000000u);
  plug::PixelBuffer image(4, 4, 0xFFFFFFFFu);
  target.Blit(image, image.Bounds(), 2, 2, plug::BlendMode{}, {0, 0, 3, 4});
  int white = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) white += target.At(x, y) == 0xFFFFFFFFu;
  EXPECT_EQ(white, 2);  // (2,2) and (2,3): inside the clip and the image's placement
  // From x -100 and y 100 no source pixel lands on the target, so clipping has to leave nothing to
  // copy.
  target.Blit(image, image.Bounds(), -100, 100, plug::BlendMode{}, target.Bounds());  // no crash
}

TEST(PngCodec, RoundTripKeepsEveryPixel) {
  plug::PixelBuffer image(3, 2, 0);
  // 0x40010203 pairs a low alpha with tiny colour values. Premultiplying would turn its red into 1
  // * 64 / 255 and round it to 0, so it survives only if the colour is stored as it is.
  const uint32_t colours[] = {0xFF102030u, 0x80FFFFFFu, 0x00000000u, 0xFFFF8800u, 0x40010203u, 0xFF000000u};
  for (int i = 0; i < 6; ++i) image.At(i % 3, i / 3) = colours[i];
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plug::EncodePng(image, &bytes));
  plug::PixelBuffer decoded;
  ASSERT_TRUE(plug::DecodePng(bytes.data(), bytes.size(), &decoded));
  ASSERT_EQ(decoded.Width(), 3);
  ASSERT_EQ(decoded.Height(), 2);
  for (int i = 0; i < 6; ++i) {
    const uint32_t got = decoded.At(i % 3, i / 3);
    // Fully transparent pixels carry no colour.
    if ((colours[i] >> 24) == 0)
      EXPECT_EQ(got >> 24, 0u);
    else
      EXPECT_EQ(got, colours[i]) << i;
  }
}

TEST(PngCodec, RefusesWhatIsNotACompletePng) {
  // Filled beforehand so that the checks at the end can tell whether a failed decode wrote to its
  // output.
  plug::PixelBuffer image(1, 1, 0x12345678u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plug::EncodePng(plug::PixelBuffer(8, 8, 0xFFFFFFFFu), &bytes));
  // Half the stream still begins with a valid signature, so the refusal has to come from the
  // missing remainder.
  const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
  const uint8_t garbage[] = "not a png at all, just some text";
  EXPECT_FALSE(plug::DecodePng(nullptr, 100, &image));
  EXPECT_FALSE(plug::DecodePng(garbage, sizeof(garbage), &image));
  EXPECT_FALSE(plug::DecodePng(truncated.data(), truncated.size(), &image));
  // A PNG signature is 8 bytes long, so 7 bytes cannot even hold that.
  EXPECT_FALSE(plug::DecodePng(bytes.data(), 7, &image));
  EXPECT_EQ(image.Width(), 1);  // untouched
  EXPECT_EQ(image.At(0, 0), 0x12345678u);
}

TEST(ModuleResources, FindsByIdAndMatchesExtensionWithoutCase) {
  static const uint8_t data[] = {1, 2, 3};
  // The second entry states a size of 2 for the 3-byte array, which shows that Find reports the
  // size from the table.
  static const plug::EmbeddedResource table[] = {{101, "a/metal.png", data, 3}, {102, "b.PNG", data, 2}};
  const plug::ModuleResources resources(table, 2);
  ASSERT_NE(resources.Find(102), nullptr);
  EXPECT_EQ(resources.Find(102)->size, 2u);
  EXPECT_EQ(resources.Find(103), nullptr);
  EXPECT_TRUE(plug::HasExtension("resources/img/metal.png", "png"));
  EXPECT_TRUE(plug::HasExtension("B.PnG", "png"));
  // Only the part after the last dot counts, and a name without a dot or a null name has no
  // extension at all.
  EXPECT_FALSE(plug::HasExtension("metal.png.bak", "png"));
  EXPECT_FALSE(plug::HasExtension("metal", "png"));
  EXPECT_FALSE(plug::HasExtension(nullptr, "png"));
}

}  // namespace
