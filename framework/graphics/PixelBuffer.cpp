/*
 * Blends colours and images into a 32-bit buffer with integer arithmetic. Fill, BlendPixel and
 * Blit first limit their work to the buffer, because At does no range check, and then combine
 * pixels through Over or Add. Those two expect an opacity that already includes the source's
 * alpha, so callers multiply in coverage or weight beforehand.
 */
#include "framework/graphics/PixelBuffer.h"

#include <algorithm>
#include <cmath>

namespace plug {
namespace {

inline uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

// `a` is the effective opacity of the source pixel, 0..255.
inline uint32_t Over(uint32_t dst, uint32_t src, uint32_t a) {
  if (a == 0) return dst;
  if (a == 255) return src | 0xFF000000u;
  const uint32_t dst_a = Channel(dst, 24);
  if (dst_a == 255) {
    // Onto an opaque pixel (the editor's own buffer): the same result, cheaper.
    uint32_t out = 0xFF000000u;
    // Adding 127 before the division rounds to the nearest: 200 at a = 128 over 0 gives 25727 /
    // 255 = 100.
    for (int shift = 0; shift <= 16; shift += 8)
      out |= ((Channel(src, shift) * a + Channel(dst, shift) * (255 - a) + 127) / 255) << shift;
    return out;
  }
  // out_a = a + dst_a * (1 - a); colours weighted by their contributions.
  const uint32_t out_a255 = a * 255 + dst_a * (255 - a);  // scaled by 255
  if (out_a255 == 0) return 0;
  uint32_t out = ((out_a255 + 127) / 255) << 24;
  // Dividing by the resulting alpha keeps the colour straight: 200 at a = 128 over a clear pixel
  // stays 200, with alpha 128.
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = Channel(src, shift), d = Channel(dst, shift);
    const uint32_t c = (s * a * 255 + d * dst_a * (255 - a) + out_a255 / 2) / out_a255;
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

inline uint32_t Add(uint32_t dst, uint32_t src, uint32_t a) {
  // The target's alpha is kept; the colours grow and stop at 255, so 200 plus 100 at full opacity
  // gives 255.
  uint32_t out = dst & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t c = Channel(dst, shift) + (Channel(src, shift) * a + 127) / 255;
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

}  // namespace

PixelBuffer::PixelBuffer(int width, int height, uint32_t fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

void PixelBuffer::Fill(const PixelRect& rect, uint32_t argb, const PixelRect& clip) {
  const PixelRect area = rect.Intersection(clip).Intersection(Bounds());
  if (area.HasNoArea()) return;
  const uint32_t alpha = Channel(argb, 24);
  for (int y = area.top; y < area.bottom; ++y) {
    uint32_t* row = &At(area.left, y);
    if (alpha == 255) {
      std::fill_n(row, area.Width(), argb);
    } else {
      for (int x = 0; x < area.Width(); ++x) row[x] = Over(row[x], argb, alpha);
    }
  }
}

void PixelBuffer::BlendPixel(int x, int y, uint32_t argb, int coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  // The colour's alpha and the coverage multiply: 128 and 128 give 16511 / 255 = 64.
  const uint32_t a = (Channel(argb, 24) * static_cast<uint32_t>(std::min(coverage, 255)) + 127) / 255;
  At(x, y) = Over(At(x, y), argb, a);
}

void PixelBuffer::Blit(const PixelBuffer& image, const PixelRect& source, int x, int y,
                       const BlendMode& blend, const PixelRect& clip) {
  const PixelRect src = source.Intersection(image.Bounds());
  if (src.HasNoArea()) return;
  // Taken from the uncut source, so a source that starts outside the image keeps its place:
  // source.left = -5 drawn at x = 10 gives dx = 15, and image column 0 lands on 15.
  const int dx = x - source.left, dy = y - source.top;
  const PixelRect target{src.left + dx, src.top + dy, src.right + dx, src.bottom + dy};
  const PixelRect area = target.Intersection(clip).Intersection(Bounds());
  if (area.HasNoArea()) return;
  float weight = blend.weight;
  if (!(weight >= 0.0f)) weight = 0.0f;  // also catches NaN
  // The weight becomes 0..255, halves rounded up: 0.5 gives 128.
  const uint32_t scale = static_cast<uint32_t>(std::lround(std::min(weight, 1.0f) * 255.0f));
  const bool plain = blend.method != BlendMode::kAdd && scale == 255;
  for (int ty = area.top; ty < area.bottom; ++ty) {
    // Subtracting dx and dy leads from a target pixel back to its image pixel.
    const uint32_t* from = image.Data() + static_cast<size_t>(ty - dy) * image.Width() + (area.left - dx);
    uint32_t* to = &At(area.left, ty);
    if (plain) {
      // The common case (an image at full weight): opaque pixels are copied, clear
      // ones leave the target, only the edges blend.
      for (int x = 0; x < area.Width(); ++x) {
        const uint32_t s = from[x];
        const uint32_t a = s >> 24;
        if (a == 255) {
          to[x] = s;
        } else if (a != 0) {
          to[x] = Over(to[x], s, a);
        }
      }
      continue;
    }
    for (int x = 0; x < area.Width(); ++x) {
      const uint32_t s = from[x];
      const uint32_t a = (Channel(s, 24) * scale + 127) / 255;
      to[x] = blend.method == BlendMode::kAdd ? Add(to[x], s, a) : Over(to[x], s, a);
    }
  }
}

}  // namespace plug
