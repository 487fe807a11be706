#include "framework/graphics/TrueColorFormat.h"

namespace plug {

TrueColorFormat::TrueColorFormat(uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask,
                                 int depth) {
  const uint64_t depth_bits = depth > 0 && depth <= 32 ? (uint64_t{1} << depth) - 1 : 0;
  const uint64_t all = uint64_t{red_mask} | green_mask | blue_mask;
  const bool apart =
      (red_mask & green_mask) == 0 && (red_mask & blue_mask) == 0 && (green_mask & blue_mask) == 0;
  usable_ = depth_bits != 0 && apart && (all & ~depth_bits) == 0 && FillTable(red_mask, red_) &&
            FillTable(green_mask, green_) && FillTable(blue_mask, blue_);
  if (!usable_) return;
  opaque_ = static_cast<uint32_t>(depth_bits & ~all);
  keeps_words_ = red_mask == 0xFF0000 && green_mask == 0xFF00 && blue_mask == 0xFF;
}

bool TrueColorFormat::FillTable(uint32_t mask, Table& table) {
  if (mask == 0) return false;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint64_t max = mask >> shift;
  if ((max & (max + 1)) != 0) return false;  // not one run of bits
  // Rounded to the nearest step: a wider mask keeps every 8-bit value apart, a
  // narrower one (5 or 6 bits) keeps the nearest.
  for (uint64_t v = 0; v < 256; ++v)
    table[v] = static_cast<uint32_t>(((v * max + 127) / 255) << shift);
  return true;
}

}  // namespace plug
