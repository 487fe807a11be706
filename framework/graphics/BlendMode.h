#pragma once

#include <cstdint>

namespace plug {

// How an image is laid onto the editor. Method 0 lays it over what is there,
// through its own transparency, scaled by `weight` (1 = as it is).
struct BlendMode {
  enum Method { kOver = 0, kAdd = 1 };
  int32_t method = kOver;
  float weight = 1.0f;
};

}  // namespace plug
