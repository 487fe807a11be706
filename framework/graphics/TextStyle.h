#pragma once

#include <cstdint>
#include <cstring>

#include "ArgbColor.h"

namespace plug {

constexpr int kMaxFontFaceLength = 31;

// How a control's text is drawn, and the colours of the value entry over it.
struct TextStyle {
  enum Style { kNormal = 0, kBold = 1, kItalic = 2 };
  enum Align { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

  char font_face[kMaxFontFaceLength + 1] = "Verdana";
  int32_t size = 12;  // character cell height in pixels
  ArgbColor color{255, 0, 0, 0};
  ArgbColor entry_background{255, 255, 255, 255};
  ArgbColor entry_text{255, 0, 0, 0};
  int32_t style = kNormal;
  int32_t alignment = kAlignCentre;
  int32_t orientation = 0;  // degrees
  int32_t quality = 0;      // 0: the platform's default rendering
  // Filled by the graphics on first use: which of its loaded faces draws this style.
  mutable const void* cached_font = nullptr;
  mutable const void* cached_font_owner = nullptr;

  TextStyle() = default;
  TextStyle(const char* face, int32_t pixel_size, ArgbColor text_color, int32_t text_style,
            int32_t align)
      : size(pixel_size), color(text_color), style(text_style), alignment(align) {
    SetFace(face);
  }
  // Copies at most kMaxFontFaceLength characters.
  void SetFace(const char* face) {
    std::strncpy(font_face, face ? face : "", kMaxFontFaceLength);
    font_face[kMaxFontFaceLength] = '\0';
    cached_font = nullptr;
    cached_font_owner = nullptr;
  }
};

}  // namespace plug
