#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PixelBuffer.h"
#include "PixelRect.h"
#include "TextStyle.h"

namespace plug {

// Draws one line of text with FreeType. Faces are found through fontconfig by the
// style's face name and weight; when the system has no face of that family,
// DejaVu Sans (bold for bold styles) stands in. Each renderer loads its own faces.
class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Lays the text out in `rect` by the style's alignment, the cell's top on the
  // rectangle's top row (no vertical centring), not clipped to `rect` but to `clip`.
  // With `measure_only` nothing is drawn. `extent` (optional) receives the cell box of
  // the laid-out text. False when no face could be loaded.
  bool Draw(PixelBuffer& target, const TextStyle& style, const std::string& text,
            const PixelRect& rect, const PixelRect& clip, bool measure_only,
            PixelRect* extent = nullptr);

  // The file of the face the style resolves to (empty when none): for tests and logs.
  std::string FaceFileFor(const TextStyle& style);
  // Horizontal advance of the text in pixels.
  int Advance(const TextStyle& style, const std::string& text);

 private:
  struct Face;
  Face* FaceFor(const TextStyle& style);

  void* library_ = nullptr;  // FT_Library
  std::vector<std::unique_ptr<Face>> faces_;
};

// What fontconfig answers for a family and weight: the font file when a face of that
// very family exists, else empty.
std::string FindFontFile(const char* family, bool bold, bool italic);

}  // namespace plug
