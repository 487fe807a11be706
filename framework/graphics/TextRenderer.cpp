/*
 * Finds a font file through fontconfig, opens it with FreeType and blends antialiased text into a
 * PixelBuffer. Draw asks FaceFor for a face, scales it, lays the text out in a first pass and
 * renders the glyphs in a second; Advance runs only the first. Font file answers are kept for the
 * whole process behind a mutex, while opened faces belong to one renderer, and a style remembers
 * the last face it was given.
 */
#include "framework/graphics/TextRenderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <mutex>
#include <cstring>
#include <strings.h>

namespace plug {
namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr const char* kFallbackBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFallbackRegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

namespace {

// One lookup on a configuration of our own, destroyed afterwards: the library's
// shared default configuration is never torn down, and a plug-in must not tear it
// down under its host.
std::string LookUpFontFile(const char* family, bool bold, bool italic) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  std::string file;
  if (FcPattern* pattern = FcPatternCreate()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must run before FcFontMatch, which expects a pattern completed with the
    // configuration's rules and the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match != nullptr) {
      // fontconfig always answers some face; only one of the asked family counts.
      FcChar8* matched_family = nullptr;
      FcChar8* matched_file = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
          FcPatternGetString(match, FC_FILE, 0, &matched_file) == FcResultMatch &&
          strcasecmp(reinterpret_cast<const char*>(matched_family), family) == 0) {
        // The matched strings belong to the match pattern, so the path is copied before that
        // pattern is destroyed.
        file = reinterpret_cast<const char*>(matched_file);
      }
      FcPatternDestroy(match);
    }
  }
  FcConfigDestroy(config);
  return file;
}

}  // namespace

std::string FindFontFile(const char* family, bool bold, bool italic) {
  if (family == nullptr || *family == '\0') return {};
  // The answers do not change while a process runs; editors opened later reuse them.
  static std::mutex mutex;
  static std::map<std::string, std::string> known;
  // The suffix keeps the variants of a family apart: "Sans|", "Sans|b", "Sans|i" and "Sans|bi".
  const std::string key = std::string(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
  std::lock_guard<std::mutex> lock(mutex);
  auto found = known.find(key);
  // An empty answer is stored as well, so a missing family is searched for once. The lock is held
  // during the lookup, which keeps two threads from repeating it.
  if (found == known.end()) found = known.emplace(key, LookUpFontFile(family, bold, italic)).first;
  return found->second;
}

// One face name and style with the font opened for it. A null face records that no candidate could
// be opened, so later calls do not try again.
struct TextRenderer::Face {
  std::string face_name;
  int32_t style = 0;
  std::string file;
  FT_Face face = nullptr;
};

TextRenderer::TextRenderer() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

TextRenderer::~TextRenderer() {
  // Faces must be closed before the library that made them, as FT_Done_FreeType also destroys any
  // faces still open.
  for (auto& f : faces_)
    if (f->face) FT_Done_Face(f->face);
  faces_.clear();
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

TextRenderer::Face* TextRenderer::FaceFor(const TextStyle& style) {
  // The cached handle is trusted only if it is one of ours (a style may outlive a renderer).
  if (style.cached_font_owner == this && style.cached_font != nullptr) {
    // The handle is only compared with the owned entries and not dereferenced, so a stale pointer
    // simply finds no match and the search by name follows.
    for (auto& f : faces_)
      if (f.get() == style.cached_font) return f->face ? f.get() : nullptr;
  }
  for (auto& f : faces_) {
    if (f->style == style.style && f->face_name == style.font_face) {
      style.cached_font = f.get();
      style.cached_font_owner = this;
      return f->face ? f.get() : nullptr;
    }
  }
  auto entry = std::make_unique<Face>();
  entry->face_name = style.font_face;
  entry->style = style.style;
  const bool bold = style.style == TextStyle::kBold;
  const bool italic = style.style == TextStyle::kItalic;
  // Tried in order: the asked family, the fallback family, then a fixed path that works without a
  // fontconfig answer. Empty results are skipped below.
  std::vector<std::string> candidates{FindFontFile(style.font_face, bold, italic),
                                      FindFontFile(kFallbackFamily, bold, italic),
                                      bold ? kFallbackBoldFile : kFallbackRegularFile};
  if (library_) {
    for (const std::string& file : candidates) {
      if (file.empty()) continue;
      FT_Face face = nullptr;
      if (FT_New_Face(static_cast<FT_Library>(library_), file.c_str(), 0, &face) == 0) {
        // Draw derives its scale from units_per_EM, which has meaning only for scalable faces, so
        // a bitmap-only font is closed and the next candidate tried.
        if (FT_IS_SCALABLE(face)) {
          entry->face = face;
          entry->file = file;
          break;
        }
        FT_Done_Face(face);
      }
    }
  }
  Face* result = entry.get();
  // The vector owns entries by pointer, so the address cached in the style stays valid as faces_
  // grows. Entries without a face are added too.
  faces_.push_back(std::move(entry));
  style.cached_font = result;
  style.cached_font_owner = this;
  return result->face ? result : nullptr;
}

std::string TextRenderer::FaceFileFor(const TextStyle& style) {
  Face* face = FaceFor(style);
  return face ? face->file : std::string();
}

int TextRenderer::Advance(const TextStyle& style, const std::string& text) {
  PixelBuffer none;
  PixelRect extent;
  // In measuring mode Draw returns before it touches the target, so an empty buffer will do. The
  // width does not depend on the rectangle, and text that cannot be measured counts as 0.
  if (!Draw(none, style, text, {0, 0, 1, 1}, {}, true, &extent)) return 0;
  return extent.Width();
}

bool TextRenderer::Draw(PixelBuffer& target, const TextStyle& style, const std::string& text,
                        const PixelRect& rect, const PixelRect& clip, bool measure_only,
                        PixelRect* extent) {
  Face* entry = FaceFor(style);
  if (entry == nullptr || style.size <= 0) return false;
  FT_Face face = entry->face;
  // The style's size is the character cell (ascent plus descent), as the size of a
  // system font is; the em follows from the face's own proportions.
  const double cell_units = static_cast<double>(face->ascender - face->descender);
  // With ascender 1900, descender -500 and 2048 units per em, a size of 24 gives an em of 24 *
  // 2048 / 2400 = 20.48 pixels and an ascent of 19.
  const double em = cell_units > 0 ? style.size * face->units_per_EM / cell_units : style.size;
  // Sizes are in 1/64 point; at 72 dpi a point is one pixel, so em * 64 is the size in pixels.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72) != 0)
    return false;
  const int ascent = static_cast<int>(std::lround(face->ascender * em / face->units_per_EM));

  // Pass 1: advances, in 26.6 pixels.
  std::vector<FT_UInt> glyphs;
  std::vector<long> pen_positions;
  long pen = 0;
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kerning{};
      // Kerning moves the pen before this glyph's position is recorded, so it shifts this glyph
      // and those after it.
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning) == 0) pen += kerning.x;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT) != 0) continue;
    glyphs.push_back(glyph);
    pen_positions.push_back(pen);
    pen += face->glyph->advance.x;
    previous = glyph;
  }
  // Adding 32, half a pixel in 26.6 units, rounds to the nearest: 100 units (1.56 pixels) become
  // 2.
  const int width = static_cast<int>((pen + 32) >> 6);
  int left = rect.left;
  // Text 40 pixels wide in a 100-pixel rectangle starts 30 pixels in; text wider than the
  // rectangle sticks out on both sides.
  if (style.alignment == TextStyle::kAlignCentre)
    left = rect.left + (rect.Width() - width) / 2;
  else if (style.alignment == TextStyle::kAlignRight)
    left = rect.right - width;
  if (extent) *extent = {left, rect.top, left + width, rect.top + style.size};
  if (measure_only) return true;

  // Glyphs are cut to clip and the target only; rect positions the text but does not crop it.
  const PixelRect area = clip.Intersection(target.Bounds());
  if (area.HasNoArea()) return true;
  const uint32_t color = style.color.Packed();
  const int baseline = rect.top + ascent;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // The face has a single glyph slot that each load overwrites, so the glyph is loaded again,
    // with the same hinting target as in the first pass, this time with its bitmap.
    if (FT_Load_Glyph(face, glyphs[i], FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
    const int gx = left + static_cast<int>((pen_positions[i] + 32) >> 6) + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline while rows run downwards, hence the subtraction.
    const int gy = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = gy + static_cast<int>(row);
      if (y < area.top || y >= area.bottom) continue;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = gx + static_cast<int>(column);
        if (x < area.left || x >= area.right) continue;
        // Each grey byte is the glyph's coverage of that pixel, 0..255, which BlendPixel
        // multiplies by the colour's alpha.
        target.BlendPixel(x, y, color, bitmap.buffer[row * bitmap.pitch + column]);
      }
    }
  }
  return true;
}

}  // namespace plug
