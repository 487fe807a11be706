#pragma once

#include <algorithm>
#include <cstdint>

namespace plug {

// A rectangle in editor pixels; right and bottom are exclusive. All four fields 0
// is the empty rectangle, which contains no point.
struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // No pixel inside (also true for the empty rectangle).
  bool HasNoArea() const { return right <= left || bottom <= top; }
  bool Contains(int32_t x, int32_t y) const {
    return !Empty() && left <= x && x < right && top <= y && y < bottom;
  }
  bool Intersects(const PixelRect& other) const {
    return !HasNoArea() && !other.HasNoArea() && left < other.right && other.left < right &&
           top < other.bottom && other.top < bottom;
  }
  PixelRect Intersection(const PixelRect& other) const {
    if (!Intersects(other)) return {};
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }
  // The smallest rectangle holding both; a rectangle without area adds nothing.
  PixelRect Union(const PixelRect& other) const {
    if (HasNoArea()) return other;
    if (other.HasNoArea()) return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
  }
  bool operator==(const PixelRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const PixelRect& o) const { return !(*this == o); }
};

}  // namespace plug
