#pragma once

#include <cmath>
#include <cstdint>

namespace plug {

// The frame (1 .. frames) of an image strip that shows a normalised value:
// 1 + (frames - 1) * value rounded to the nearest, halves up.
inline int KnobFrameFor(double value, int frames) {
  if (frames < 1) return 1;
  if (!std::isfinite(value)) value = 0.0;
  const double scaled = (frames - 1) * value + 0.5;
  int frame = scaled >= 2147483647.0 ? frames : (scaled <= -2147483647.0 ? 1 : static_cast<int32_t>(scaled) + 1);
  if (frame < 1) frame = 1;
  if (frame > frames) frame = frames;
  return frame;
}

}  // namespace plug
