// Text on Windows: the operating system's font mapper and GDI draw the line (the
// style's face, "Verdana" for the editor, at the style's cell height), into a
// small bitmap whose brightness becomes the coverage laid over the target.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/graphics/TextRenderer.h"

namespace plug {

// One GDI font per combination of name, style, size and quality. An entry whose font could not be
// created stays in the list with a null font, so the attempt is not repeated for each drawing.
struct TextRenderer::Face {
  std::string face_name;  // as the style asked
  int32_t style = TextStyle::kNormal;
  int32_t size = 0;
  int32_t quality = 0;
  HFONT font = nullptr;
  std::string actual;  // the face the font mapper chose
};

namespace {

// In this implementation library_ holds a memory device context, used for measuring and drawing
// alike.
HDC MemoryDc(void* library) { return static_cast<HDC>(library); }

BYTE QualityOf(int32_t quality) {
  switch (quality) {
    case 1: return NONANTIALIASED_QUALITY;
    case 2: return ANTIALIASED_QUALITY;
    case 3: return CLEARTYPE_QUALITY;
    default: return DEFAULT_QUALITY;
  }
}

// EnumFontFamiliesExA calls this for a matching font; returning zero ends the enumeration.
int CALLBACK NoteFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

}  // namespace

TextRenderer::TextRenderer() : library_(CreateCompatibleDC(nullptr)) {}

TextRenderer::~TextRenderer() {
  // GDI does not delete a font that is selected into a device context. The methods here put the
  // previous font back before they return, so these are free to go.
  for (auto& f : faces_)
    if (f->font) DeleteObject(f->font);
  faces_.clear();
  if (library_) DeleteDC(MemoryDc(library_));
}

// Looks first at the handle cached in the style, then through the list, and creates a font only
// when both fail. The returned pointer stays valid as the list grows, because the vector holds
// pointers and the faces themselves don't move.
TextRenderer::Face* TextRenderer::FaceFor(const TextStyle& style) {
  // The cached handle is trusted only if it is one of ours (a style may outlive a renderer).
  if (style.cached_font_owner == this && style.cached_font != nullptr) {
    // The cached pointer is only compared, not followed. The size is checked too, since it is a
    // public field that can change without clearing the cache; a mismatch goes on to the full
    // search.
    for (auto& f : faces_)
      if (f.get() == style.cached_font && f->size == style.size) return f->font ? f.get() : nullptr;
  }
  for (auto& f : faces_) {
    if (f->style == style.style && f->size == style.size && f->quality == style.quality &&
        f->face_name == style.font_face) {
      style.cached_font = f.get();
      style.cached_font_owner = this;
      return f->font ? f.get() : nullptr;
    }
  }
  auto entry = std::make_unique<Face>();
  entry->face_name = style.font_face;
  entry->style = style.style;
  entry->size = style.size;
  entry->quality = style.quality;
  // CreateFontA counts angles in tenths of a degree, so an orientation of 90 is passed as 900. A
  // size of zero or less is stored without a font, as a zero height would let Windows pick its
  // default.
  if (library_ && style.size > 0) {
    // A positive height asks for the character cell (ascent plus descent).
    entry->font = CreateFontA(style.size, 0, style.orientation * 10, style.orientation * 10,
                              style.style == TextStyle::kBold ? FW_BOLD : FW_NORMAL,
                              style.style == TextStyle::kItalic ? TRUE : FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              QualityOf(style.quality), DEFAULT_PITCH | FF_DONTCARE,
                              style.font_face);
    if (entry->font) {
      // The mapper's choice can be asked only of a font selected into a context.
      HGDIOBJ previous = SelectObject(MemoryDc(library_), entry->font);
      char name[LF_FACESIZE] = {};
      if (GetTextFaceA(MemoryDc(library_), LF_FACESIZE, name) > 0) entry->actual = name;
      SelectObject(MemoryDc(library_), previous);
    }
  }
  // Taken before the move below empties entry.
  Face* result = entry.get();
  faces_.push_back(std::move(entry));
  style.cached_font = result;
  style.cached_font_owner = this;
  return result->font ? result : nullptr;
}

std::string TextRenderer::FaceFileFor(const TextStyle& style) {
  Face* face = FaceFor(style);
  return face ? face->actual : std::string();
}

// Measures through Draw, so widths agree with what is drawn. The empty buffer and clip are never
// touched, and a missing font gives 0.
int TextRenderer::Advance(const TextStyle& style, const std::string& text) {
  PixelBuffer none;
  PixelRect extent;
  if (!Draw(none, style, text, {0, 0, 1, 1}, {}, true, &extent)) return 0;
  return extent.Width();
}

bool TextRenderer::Draw(PixelBuffer& target, const TextStyle& style, const std::string& text,
                        const PixelRect& rect, const PixelRect& clip, bool measure_only,
                        PixelRect* extent) {
  Face* face = FaceFor(style);
  if (face == nullptr || style.size <= 0) return false;
  HDC dc = MemoryDc(library_);
  HGDIOBJ previous_font = SelectObject(dc, face->font);
  SIZE measured{};
  // Longer text is cut to 4096 bytes, for measuring and drawing alike.
  const int length = static_cast<int>(std::min<size_t>(text.size(), 4096));
  if (length > 0 && !GetTextExtentPoint32A(dc, text.data(), length, &measured)) {
    SelectObject(dc, previous_font);
    return false;
  }
  const int width = length > 0 ? static_cast<int>(measured.cx) : 0;
  // For a rectangle from 10 to 110 and text 40 wide, centring gives 40 and right alignment 70.
  // Text wider than the rectangle sticks out: at 120 wide, centring gives 0.
  int left = rect.left;
  if (style.alignment == TextStyle::kAlignCentre)
    left = rect.left + (rect.Width() - width) / 2;
  else if (style.alignment == TextStyle::kAlignRight)
    left = rect.right - width;
  // Set before the early return below, so measuring and empty text get their box too.
  if (extent) *extent = {left, rect.top, left + width, rect.top + style.size};
  const PixelRect area = clip.Intersection(target.Bounds());
  if (measure_only || width == 0 || area.HasNoArea()) {
    SelectObject(dc, previous_font);
    return true;
  }

  // White on black into a bitmap of the cell: its brightness is the glyphs' coverage.
  // The cell is widened for italics and overhangs.
  const int margin = style.size / 2 + 2;
  // At size 12 the margin is 8, so text 40 wide gets a cell 56 wide.
  const int cell_width = width + 2 * margin;
  const int cell_height = std::max<int>(style.size, measured.cy) + 2;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = cell_width;
  info.bmiHeader.biHeight = -cell_height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A DIB section lets GDI draw into memory that the loop below can read directly.
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap) DeleteObject(bitmap);
    SelectObject(dc, previous_font);
    return false;
  }
  HGDIOBJ previous_bitmap = SelectObject(dc, bitmap);
  // Black is zero coverage, so untouched pixels leave the target as it is.
  std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(cell_width) * cell_height, 0u);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  TextOutA(dc, margin, 0, text.data(), length);
  // GDI may batch its calls; the drawing must be finished before the bits are read.
  GdiFlush();

  const uint32_t color = style.color.Packed();
  const auto* cell = static_cast<const uint32_t*>(bits);
  for (int row = 0; row < cell_height; ++row) {
    const int y = rect.top + row;
    if (y < area.top || y >= area.bottom) continue;
    for (int column = 0; column < cell_width; ++column) {
      // Takes the margin off again: with a margin of 8, column 8 lands on left.
      const int x = left - margin + column;
      if (x < area.left || x >= area.right) continue;
      const uint32_t p = cell[static_cast<size_t>(row) * cell_width + column];
      // ClearType leaves colour fringes: the brightest component stands for the pixel.
      const int coverage = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
      if (coverage > 0) target.BlendPixel(x, y, color, coverage);
    }
  }
  // The bitmap has to leave the context before it can be deleted.
  SelectObject(dc, previous_bitmap);
  DeleteObject(bitmap);
  SelectObject(dc, previous_font);
  return true;
}

// Needs no renderer: it opens a context of its own and deletes it before returning.
std::string FindFontFile(const char* family, bool bold, bool italic) {
  if (family == nullptr || *family == '\0') return {};
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return {};
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // Cuts long names to fit and always writes the terminating zero.
  lstrcpynA(wanted.lfFaceName, family, LF_FACESIZE);
  wanted.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  wanted.lfItalic = italic ? TRUE : FALSE;
  bool found = false;
  EnumFontFamiliesExA(dc, &wanted, &NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
  DeleteDC(dc);
  // Windows names faces, not files: the family itself when installed.
  return found ? std::string(family) : std::string();
}

}  // namespace plug
