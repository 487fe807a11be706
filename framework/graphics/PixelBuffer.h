#pragma once

#include <cstdint>
#include <vector>

#include "BlendMode.h"
#include "PixelRect.h"

namespace plug {

// A 32-bit image, one 0xAARRGGBB word per pixel with straight (not
// premultiplied) alpha, rows top to bottom. The editor draws into one of its size;
// decoded images are kept in the same form.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(int width, int height, uint32_t fill = 0xFF000000u);

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelRect Bounds() const { return {0, 0, width_, height_}; }
  uint32_t* Data() { return pixels_.data(); }
  const uint32_t* Data() const { return pixels_.data(); }
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  uint32_t& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  void Fill(const PixelRect& rect, uint32_t argb, const PixelRect& clip);
  // Lays `coverage` (0..255) times the colour's own alpha of `argb` over one pixel.
  void BlendPixel(int x, int y, uint32_t argb, int coverage);
  // Draws the `source` rectangle of `image` with its top-left corner at (x, y),
  // within `clip`, by the blend mode.
  void Blit(const PixelBuffer& image, const PixelRect& source, int x, int y, const BlendMode& blend,
            const PixelRect& clip);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace plug
