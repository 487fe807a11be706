#pragma once

#include <cstdint>

namespace plug {

// A colour with its opacity, each component 0 to 255.
struct ArgbColor {
  int32_t alpha = 255;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;

  // Packed as 0xAARRGGBB, components clamped into 0..255.
  uint32_t Packed() const {
    auto c = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (c(alpha) << 24) | (c(red) << 16) | (c(green) << 8) | c(blue);
  }
};

}  // namespace plug
