#pragma once

#include <array>
#include <cstdint>

namespace plug {

// How a TrueColor visual lays out a pixel, read from its red, green and blue masks
// and its depth, and the graphics' 0xAARRGGBB words turned into such pixels: each
// component scaled to the bits its mask has and moved to where the mask is. The
// bits of the depth no mask covers are the visual's alpha (the top byte of a 32-bit
// ARGB visual); they are always set, or a compositor would show the editor through.
class TrueColorFormat {
 public:
  TrueColorFormat(uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask, int depth);

  // Each mask one run of bits, the three apart from each other and inside a depth
  // of at most 32 bits.
  bool Usable() const { return usable_; }
  // Red, green and blue where the graphics' words have them (0xFF0000, 0xFF00, 0xFF):
  // a word needs only its alpha bits set.
  bool KeepsWords() const { return keeps_words_; }
  // The alpha bits: opaque where the visual has an alpha channel, 0 otherwise.
  uint32_t OpaqueBits() const { return opaque_; }

  uint32_t Pixel(uint32_t argb) const {
    return opaque_ | red_[(argb >> 16) & 0xFF] | green_[(argb >> 8) & 0xFF] | blue_[argb & 0xFF];
  }

 private:
  using Table = std::array<uint32_t, 256>;  // a component's 0..255 as the mask's bits
  static bool FillTable(uint32_t mask, Table& table);

  Table red_{}, green_{}, blue_{};
  uint32_t opaque_ = 0;
  bool usable_ = false;
  bool keeps_words_ = false;
};

}  // namespace plug
