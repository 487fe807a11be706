#pragma once

#include <cstdint>

namespace plug {

class PixelBuffer;

// An image cut into `frames` equal tiles, stacked vertically unless
// `frames_horizontal`. Frame k (1-based) of a vertical strip takes rows
// (k - 1) * height / frames to k * height / frames. The image belongs to the graphics.
struct BitmapStrip {
  const PixelBuffer* image = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frames = 1;
  bool frames_horizontal = false;

  bool Valid() const { return image != nullptr && width > 0 && height > 0 && frames > 0; }
  int32_t FrameWidth() const { return frames_horizontal ? width / frames : width; }
  int32_t FrameHeight() const { return frames_horizontal ? height : height / frames; }
};

}  // namespace plug
