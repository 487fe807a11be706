// Draws the editors' images from nothing but code, a font file and the editors'
// layouts (effect/editor/BrindleEditorLayout.h, with the parameters' names):
//   metal*.png     one background per editor, of its layout's size: brushed metal
//                  under a dark red to black gradient, the plug-in's name and a
//                  caption under each control in white, a recess under each
//                  (metal.png: the original's 849 x 155, eight knobs)
//   uni-small.png  78 x 1560 knob strip: twenty 78 x 78 frames of a dark knob
//                  with an orange pointer and a ring of dots lit up to it
//   switch-*.png   a switch's strip: one 78 x 78 frame per choice of its
//                  parameter, that choice lit
//
// usage: brindle-make-artwork FONT.ttf OUTPUT_DIR
//
// The output is deterministic (own random generator, fixed font), so the
// committed images can be regenerated and compared.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "effect/editor/BrindleEditorLayout.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
  double r, g, b, a;  // straight (not premultiplied) colour, 0..1
};

struct Canvas {
  int width;
  int height;
  std::vector<Rgba> pixels;
  Canvas(int w, int h, Rgba fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Rgba& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

// "Source over" with straight alpha.
Rgba Over(const Rgba& top, const Rgba& bottom) {
  const double a = top.a + bottom.a * (1.0 - top.a);
  if (a <= 0.0) return {0, 0, 0, 0};
  auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1.0 - top.a)) / a; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
double Mix(double a, double b, double t) { return a + (b - a) * t; }
double SmoothStep(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0 - 2.0 * t);
}

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  double Uniform() {  // [0, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return double(state_ >> 11) / double(uint64_t(1) << 53);
  }
  double Gaussian() {
    const double u1 = std::max(1e-12, Uniform());
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
  }

 private:
  uint64_t state_;
};

bool WritePng(const Canvas& canvas, const std::string& path, bool with_alpha) {
  const int channels = with_alpha ? 4 : 3;
  std::vector<uint8_t> bytes(size_t(canvas.width) * canvas.height * channels);
  for (size_t i = 0; i < canvas.pixels.size(); ++i) {
    const Rgba& p = canvas.pixels[i];
    const double v[4] = {p.r, p.g, p.b, p.a};
    for (int c = 0; c < channels; ++c)
      bytes[i * channels + c] = uint8_t(std::lround(Clamp01(v[c]) * 255.0));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = canvas.width;
  image.height = canvas.height;
  image.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
  if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
  return ok;
}

// ---------------------------------------------------------------- text

class Font {
 public:
  explicit Font(const char* path) {
    if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, path, 0, &face_) != 0)
      face_ = nullptr;
  }
  ~Font() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  bool ok() const { return face_ != nullptr; }

  struct Ink {  // the text's inked box relative to the pen start on the baseline
    int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
  };

  // Measures (canvas null) or draws text (white unless `colour` says) with the pen
  // at (x, baseline). `stretch` widens the glyphs horizontally.
  Ink Text(Canvas* canvas, const std::string& text, int pixel_size, double tracking, double x,
           int baseline, double stretch = 1.0, const Rgba& colour = {1, 1, 1, 1}) {
    FT_Set_Pixel_Sizes(face_, FT_UInt(std::lround(pixel_size * stretch)), pixel_size);
    Ink ink;
    double pen = 0.0;
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
      const FT_UInt glyph = FT_Get_Char_Index(face_, ch);
      if (previous && FT_HAS_KERNING(face_)) {
        FT_Vector kern;
        FT_Get_Kerning(face_, previous, glyph, FT_KERNING_DEFAULT, &kern);
        pen += kern.x / 64.0;
      }
      FT_Load_Glyph(face_, glyph, FT_LOAD_RENDER);
      const FT_GlyphSlot slot = face_->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      const int gx = int(std::lround(x + pen)) + slot->bitmap_left;
      const int gy = baseline - slot->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        for (unsigned col = 0; col < bm.width; ++col) {
          const double coverage = bm.buffer[row * bm.pitch + col] / 255.0;
          if (coverage <= 0.0) continue;
          const int px = gx + int(col), py = gy + int(row);
          ink.left = std::min(ink.left, px - int(std::lround(x)));
          ink.right = std::max(ink.right, px - int(std::lround(x)) + 1);
          ink.top = std::min(ink.top, py - baseline);
          ink.bottom = std::max(ink.bottom, py - baseline + 1);
          if (canvas && px >= 0 && py >= 0 && px < canvas->width && py < canvas->height) {
            Rgba& dst = canvas->at(px, py);
            dst = Over({colour.r, colour.g, colour.b, colour.a * coverage}, dst);
          }
        }
      }
      pen += slot->advance.x / 64.0 + tracking;
      previous = glyph;
    }
    return ink;
  }

  // Draws text with a soft dark shadow under it so it reads on the metal.
  void ShadowedText(Canvas& canvas, const std::string& text, int size, double tracking, double x,
                    int baseline, double stretch = 1.0) {
    Canvas mask(canvas.width, canvas.height, {0, 0, 0, 0});
    Text(&mask, text, size, tracking, x + 1, baseline + 1, stretch);
    for (int y = 1; y + 1 < canvas.height; ++y) {
      for (int x0 = 1; x0 + 1 < canvas.width; ++x0) {
        double a = 0.0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) a += mask.at(x0 + dx, y + dy).a * (dx || dy ? 0.1 : 0.2);
        if (a > 0.0) canvas.at(x0, y) = Over({0, 0, 0, std::min(1.0, a) * 0.7}, canvas.at(x0, y));
      }
    }
    Text(&canvas, text, size, tracking, x, baseline, stretch);
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// ---------------------------------------------------------------- background

using brindle_editor::ControlKind;
using brindle_editor::ControlPlacement;
using brindle_editor::EditorLayout;

constexpr int kKnobSize = brindle_editor::kControlWidth;
constexpr int kCaptionSize = 13;
// The widest a caption may be: the gap between two knobs' centres, less some air.
constexpr int kCaptionRoom = 103 - 8;
// The original's title "Brindle" fills x 4 to about 178.
constexpr int kTitleLeft = 4;
constexpr int kTitleTop = 3;
constexpr int kFamilyNameWidth = 175;
constexpr int kTitleLineStart = 190;

// Grey levels of brushed metal: noise stretched along x, a few long scratches.
std::vector<double> BrushedMetal(Random& random, int width, int height) {
  std::vector<double> noise(size_t(width) * height);
  std::vector<double> row_bias(height);
  for (double& b : row_bias) b = random.Gaussian() * 0.025;
  for (double& n : noise) n = random.Gaussian();
  std::vector<double> metal(noise.size());
  const int radius = 40;  // horizontal streak length
  for (int y = 0; y < height; ++y) {
    // Running mean along the row (wrapping), which turns white noise into streaks.
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k)
      sum += noise[size_t(y) * width + ((k + width) % width)];
    for (int x = 0; x < width; ++x) {
      const double streak = sum / (2 * radius + 1);
      const double grain = noise[size_t(y) * width + x] * 0.012;
      metal[size_t(y) * width + x] = 0.60 + streak * 0.75 + grain + row_bias[y];
      sum -= noise[size_t(y) * width + ((x - radius + width) % width)];
      sum += noise[size_t(y) * width + ((x + radius + 1) % width)];
    }
  }
  const int scratches = 60 * width * height / (849 * 155);
  for (int i = 0; i < scratches; ++i) {  // sparse light scratches
    const int y = int(random.Uniform() * height);
    const int x0 = int(random.Uniform() * width);
    const int length = 30 + int(random.Uniform() * 200);
    const double strength = 0.03 + random.Uniform() * 0.05;
    for (int x = x0; x < std::min(width, x0 + length); ++x)
      metal[size_t(y) * width + x] += strength * std::sin(kPi * (x - x0) / length);
  }
  return metal;
}

// Signed distance from (x, y) to a rectangle with rounded corners (negative inside).
double RoundedBoxDistance(double x, double y, double left, double top, double right, double bottom,
                          double radius) {
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double hx = (right - left) / 2.0 - radius, hy = (bottom - top) / 2.0 - radius;
  const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// A recessed well under a knob: a dark soft shadow and a faint lit lower rim.
void KnobWell(Canvas& canvas, const ControlPlacement& control) {
  const double cx = control.left + kKnobSize / 2.0;
  const double cy = control.top + kKnobSize / 2.0;
  for (int y = control.top - 4; y < control.top + kKnobSize + 6; ++y) {
    for (int x = int(cx) - 46; x <= int(cx) + 46; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - (cy + 1.5));
      const double shadow = (1.0 - SmoothStep(30.0, 41.0, d)) * 0.55;
      Rgba& p = canvas.at(x, y);
      p = Over({0, 0, 0, shadow}, p);
      const double dl = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double rim = std::exp(-std::pow((dl - 38.5) / 0.9, 2.0));
      const double below = Clamp01((y + 0.5 - cy) / 38.0);
      p = Over({1, 1, 1, rim * below * 0.10}, p);
    }
  }
}

// The same for a switch's panel: a rounded rectangle's soft shadow and lower rim.
void SwitchWell(Canvas& canvas, const ControlPlacement& control) {
  const double l = control.left, t = control.top, r = l + kKnobSize, b = t + kKnobSize;
  for (int y = control.top - 6; y < control.top + kKnobSize + 8; ++y) {
    for (int x = control.left - 6; x < control.left + kKnobSize + 6; ++x) {
      const double d = RoundedBoxDistance(x + 0.5, y + 0.5 - 1.5, l, t, r, b, 7.0);
      Rgba& p = canvas.at(x, y);
      p = Over({0, 0, 0, (1.0 - SmoothStep(-2.0, 5.0, d)) * 0.5}, p);
      const double edge = RoundedBoxDistance(x + 0.5, y + 0.5, l - 2, t - 2, r + 2, b + 2, 9.0);
      const double rim = std::exp(-std::pow(edge / 0.9, 2.0));
      p = Over({1, 1, 1, rim * Clamp01((y + 0.5 - (t + b) / 2.0) / 39.0) * 0.10}, p);
    }
  }
}

// A thin engraved line across the panel at row `y`, faded in from `start`.
void EngravedLine(Canvas& canvas, int y, int start, int fade_in) {
  const int width = canvas.width;
  for (int x = start; x < width - 8; ++x) {
    const double fade =
        SmoothStep(start, start + fade_in, x) * (1.0 - SmoothStep(width - 60, width - 8, x));
    canvas.at(x, y) = Over({0, 0, 0, 0.45 * fade}, canvas.at(x, y));
    canvas.at(x, y + 1) = Over({1, 1, 1, 0.10 * fade}, canvas.at(x, y + 1));
  }
}

// What a control's caption says and where it is centred.
std::string CaptionOf(const EditorLayout& layout, const ControlPlacement& control) {
  if (control.caption != nullptr) return control.caption;
  const int index = plug::ParameterIndexOfId(*layout.plugin, control.parameter_id);
  return index >= 0 ? layout.plugin->parameters[index].name : "";
}
double CaptionCentre(const ControlPlacement& control) {
  return control.caption_centre != 0 ? control.caption_centre : control.left + kKnobSize / 2.0;
}

Canvas Background(Font& font, const EditorLayout& layout) {
  const int width = layout.width, height = layout.height;
  const std::vector<ControlPlacement> controls = brindle_editor::ControlsOf(layout);
  Random random(0x6272696e646c65ULL);
  const std::vector<double> metal = BrushedMetal(random, width, height);
  Canvas canvas(width, height, {0, 0, 0, 1});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double m = Clamp01(metal[size_t(y) * width + x]);
      const Rgba steel{m * 0.97, m * 0.98, m, 1.0};
      // The tint: dark red at the left edge to black at the right edge.
      const double t = double(x) / (width - 1);
      const double eased = t * t * (3.0 - 2.0 * t) * 0.7 + t * 0.3;
      const Rgba tint{Mix(0.45, 0.0, eased), Mix(0.02, 0.0, eased), Mix(0.03, 0.0, eased),
                      Mix(0.70, 0.84, eased)};
      Rgba p = Over(tint, steel);
      // A soft light from the top, darker towards the bottom edge.
      const double shade = 1.08 - 0.22 * (double(y) / (height - 1));
      p.r *= shade;
      p.g *= shade;
      p.b *= shade;
      canvas.at(x, y) = p;
    }
  }
  for (const ControlPlacement& control : controls) {
    if (control.kind == ControlKind::kSwitch)
      SwitchWell(canvas, control);
    else
      KnobWell(canvas, control);
  }

  // Title: the plug-in's name, lettered at the size and widening that make the
  // family name (its first word) fill its place, so every title matches.
  const std::string title = layout.plugin->effect_name;
  const std::string family = title.substr(0, title.find(' '));
  int size = 30;
  Font::Ink ink = font.Text(nullptr, family, size, 0.0, 0, 0);
  while (ink.bottom - ink.top > 23 && size > 8) ink = font.Text(nullptr, family, --size, 0.0, 0, 0);
  // Widen the letters, with a little air between them, until the word fills its place.
  const double tracking = 1.5;
  double stretch = 1.0;
  for (int i = 0; i < 200; ++i) {
    const Font::Ink wider = font.Text(nullptr, family, size, tracking, 0, 0, stretch + 0.005);
    if (wider.right - wider.left > kFamilyNameWidth) break;
    stretch += 0.005;
    ink = wider;
  }
  const Font::Ink title_ink = font.Text(nullptr, title, size, tracking, 0, 0, stretch);
  const int title_right = kTitleLeft + title_ink.right - title_ink.left;

  // A thin engraved line beside the title, one between rows, and a bevel around the border.
  EngravedLine(canvas, 15, std::max(kTitleLineStart, title_right + 10), 70);
  std::set<int> row_tops;
  for (const ControlPlacement& control : controls) row_tops.insert(control.top);
  for (int top : row_tops)
    if (top != *row_tops.begin()) EngravedLine(canvas, top - 12, 8, 52);
  for (int x = 0; x < width; ++x) {
    canvas.at(x, 0) = Over({1, 1, 1, 0.18}, canvas.at(x, 0));
    canvas.at(x, height - 1) = Over({0, 0, 0, 0.5}, canvas.at(x, height - 1));
  }
  for (int y = 0; y < height; ++y) {
    canvas.at(0, y) = Over({1, 1, 1, 0.12}, canvas.at(0, y));
    canvas.at(width - 1, y) = Over({0, 0, 0, 0.5}, canvas.at(width - 1, y));
  }

  font.ShadowedText(canvas, title, size, tracking, kTitleLeft - title_ink.left,
                    kTitleTop - title_ink.top, stretch);

  // Captions: centred under each control, their ink from kCaptionInkTop below its
  // top; all of an editor's at one size, the largest at which each fits its room.
  int caption_size = kCaptionSize;
  for (bool fits = false; !fits && caption_size > 8;) {
    fits = true;
    for (const ControlPlacement& control : controls) {
      const Font::Ink caption = font.Text(nullptr, CaptionOf(layout, control), caption_size, 0.3, 0, 0);
      if (caption.right - caption.left > kCaptionRoom) fits = false;
    }
    if (!fits) --caption_size;
  }
  // Baseline such that the tallest letters start at the caption's top row.
  const Font::Ink tall = font.Text(nullptr, "ldfhkTSR", caption_size, 0.0, 0, 0);
  for (const ControlPlacement& control : controls) {
    const std::string text = CaptionOf(layout, control);
    const Font::Ink caption = font.Text(nullptr, text, caption_size, 0.3, 0, 0);
    const double x = CaptionCentre(control) - (caption.left + caption.right) / 2.0;
    const int baseline = control.top + brindle_editor::kCaptionInkTop - tall.top;
    font.ShadowedText(canvas, text, caption_size, 0.3, std::round(x), baseline);
  }
  return canvas;
}

// ---------------------------------------------------------------- knob strip

constexpr int kFrames = 20;
constexpr double kSweepDegrees = 270.0;
constexpr int kDots = kFrames;  // one dot per frame: frame k lights k dots

// Distance from point p to the segment a..b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double t = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
  return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

// Colour of one sample point of a knob frame whose pointer stands at `position` (0..1).
// Coordinates are relative to the knob centre, y downwards.
Rgba KnobSample(double x, double y, double position) {
  const Rgba orange{1.0, 0.55, 0.08, 1.0};
  const double r = std::hypot(x, y);
  // Angle measured clockwise from straight up.
  const double angle = std::atan2(x, -y);
  const double pointer = (position - 0.5) * kSweepDegrees * kPi / 180.0;
  Rgba out{0, 0, 0, 0};

  // Ring of dots; dot i lights once the pointer reaches it.
  const double ring_radius = 35.0;
  for (int i = 0; i < kDots; ++i) {
    const double a = (double(i) / (kDots - 1) - 0.5) * kSweepDegrees * kPi / 180.0;
    const double dx = x - ring_radius * std::sin(a), dy = y + ring_radius * std::cos(a);
    const double d = std::hypot(dx, dy);
    if (d > 3.5) continue;
    const bool lit = a <= pointer + 1e-9;
    if (lit) {
      const double glow = std::exp(-d * d / 5.0) * 0.45;
      out = Over({1.0, 0.6, 0.15, glow}, out);
      if (d < 1.9) out = Over(orange, out);
    } else if (d < 1.6) {
      out = Over({0.36, 0.30, 0.27, 0.9}, out);
    }
  }

  // Soft shadow of the knob, offset downwards.
  const double body_radius = 28.5;
  const double shadow_d = std::hypot(x, y - 2.0);
  if (shadow_d < body_radius + 3.0)
    out = Over({0, 0, 0, 0.5 * (1.0 - SmoothStep(body_radius - 1.0, body_radius + 3.0, shadow_d))},
               out);

  if (r <= body_radius) {
    // Outer skirt: a dark bevel, lit from above.
    const double light = -y / r;  // 1 at the top, -1 at the bottom
    const double skirt_level = 0.16 + 0.09 * (r > 0 ? light : 0.0);
    Rgba body{skirt_level, skirt_level, skirt_level * 1.05, 1.0};
    // Fine grip ribs on the skirt.
    const double ribs = 0.5 + 0.5 * std::cos(angle * 48.0);
    body.r += 0.025 * ribs;
    body.g += 0.025 * ribs;
    body.b += 0.025 * ribs;
    const double cap_radius = 22.0;
    if (r < cap_radius + 1.0) {
      // The cap: spun dark metal with two soft highlight bands.
      const double spin = 0.5 + 0.5 * std::cos(2.0 * (angle + kPi / 4.0));
      const double rings = 0.006 * std::sin(r * 5.3);
      const double level = 0.12 + 0.07 * spin * spin + 0.04 * (-y / cap_radius) + rings;
      const Rgba cap{level, level, level * 1.06, 1.0};
      // A thin bright edge where the cap meets the skirt.
      const double edge = std::exp(-std::pow((r - cap_radius) / 0.7, 2.0)) * (0.25 + 0.2 * light);
      Rgba c = Over({1, 1, 1, Clamp01(edge)}, cap);
      const double cap_cover = 1.0 - SmoothStep(cap_radius, cap_radius + 1.0, r);
      body = Over({c.r, c.g, c.b, cap_cover}, body);
    }
    // The pointer: an orange bar from near the centre to near the cap edge.
    const double sx = std::sin(pointer), sy = -std::cos(pointer);
    const double d = SegmentDistance(x, y, sx * 8.0, sy * 8.0, sx * 19.5, sy * 19.5);
    if (d < 3.0) {
      body = Over({0.0, 0.0, 0.0, 0.35 * (1.0 - SmoothStep(1.5, 3.0, d))}, body);
      if (d < 1.6) body = Over(orange, body);
    }
    // Outline of the body.
    const double outline = std::exp(-std::pow((r - body_radius + 0.5) / 0.6, 2.0)) * 0.6;
    body = Over({0.02, 0.02, 0.02, outline}, body);
    out = Over(body, out);
  }
  return out;
}

// Fills one 78 x 78 frame whose top row is `top` with the average of 4 x 4
// samples per pixel of `sample(x, y)`, coordinates relative to the frame's centre.
template <typename Sample>
void SupersampledFrame(Canvas& canvas, int top, Sample sample) {
  constexpr int kSamples = 4;  // supersampling per axis
  for (int y = 0; y < kKnobSize; ++y) {
    for (int x = 0; x < kKnobSize; ++x) {
      // Average premultiplied samples.
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples - kKnobSize / 2.0;
          const double py = y + (sy + 0.5) / kSamples - kKnobSize / 2.0;
          const Rgba s = sample(px, py);
          r += s.r * s.a;
          g += s.g * s.a;
          b += s.b * s.a;
          a += s.a;
        }
      }
      Rgba p{0, 0, 0, a / (kSamples * kSamples)};
      if (a > 0) p = {r / a, g / a, b / a, p.a};
      canvas.at(x, top + y) = p;
    }
  }
}

Canvas KnobStrip() {
  Canvas canvas(kKnobSize, kKnobSize * kFrames, {0, 0, 0, 0});
  for (int frame = 0; frame < kFrames; ++frame) {
    const double position = double(frame) / (kFrames - 1);
    SupersampledFrame(canvas, frame * kKnobSize,
                      [&](double x, double y) { return KnobSample(x, y, position); });
  }
  return canvas;
}

// ---------------------------------------------------------------- switch strip

constexpr int kSwitchLabelRoom = 62;

// One point of a switch frame with choice `lit` of `choices` selected; coordinates
// relative to the frame's centre, y downwards. A dark panel like the knob's body
// holds one recessed segment per choice, in equal bands from the top; the lit one
// is ringed in the knobs' orange.
Rgba SwitchSample(double x, double y, int choices, int lit) {
  const Rgba orange{1.0, 0.55, 0.08, 1.0};
  const double half = kKnobSize / 2.0;
  const double panel = RoundedBoxDistance(x, y, -half + 1, -half + 1, half - 1, half - 1, 6.0);
  if (panel > 0.5) return {0, 0, 0, 0};
  const double light = -y / half;  // 1 at the top, -1 at the bottom
  const double level = 0.16 + 0.04 * light;
  Rgba out{level, level, level * 1.05, Clamp01(0.5 - panel)};
  const double outline = std::exp(-std::pow((panel + 0.5) / 0.6, 2.0)) * 0.6;
  out = Over({0.02, 0.02, 0.02, outline}, out);
  const double band = double(kKnobSize) / choices;
  for (int k = 0; k < choices; ++k) {
    const double top = -half + band * k + 3.0, bottom = -half + band * (k + 1) - 3.0;
    const double d = RoundedBoxDistance(x, y, -half + 5, top, half - 5, bottom, 4.0);
    if (d > 2.5) continue;
    if (d < 0.5) {
      // Recessed: darker, a little light on its lower edge.
      const double fill = (k == lit ? 0.11 : 0.07) + 0.03 * Clamp01((y - top) / (bottom - top));
      out = Over({fill, fill, fill * 1.06, Clamp01(0.5 - d)}, out);
    }
    if (k == lit) {
      const double ring = std::exp(-std::pow(d / 0.8, 2.0));
      out = Over({orange.r, orange.g, orange.b, ring}, out);
      out = Over({1.0, 0.6, 0.15, 0.25 * std::exp(-d * d / 4.0) * (d > 0 ? 1.0 : 0.0)}, out);
    }
  }
  return out;
}

// The strip of a switch over `parameter`'s choices: frame k has choice k lit,
// every choice lettered in its segment (the lit one orange, the others grey).
Canvas SwitchStrip(Font& font, const plug::ParameterDescription& parameter) {
  const int choices = parameter.choices.size();
  Canvas canvas(kKnobSize, kKnobSize * choices, {0, 0, 0, 0});
  int size = 11;
  for (bool fits = false; !fits && size > 7;) {
    fits = true;
    for (const char* choice : parameter.choices) {
      const Font::Ink ink = font.Text(nullptr, choice, size, 0.2, 0, 0);
      if (ink.right - ink.left > kSwitchLabelRoom) fits = false;
    }
    if (!fits) --size;
  }
  const Font::Ink caps = font.Text(nullptr, "MTSI", size, 0.0, 0, 0);
  const double band = double(kKnobSize) / choices;
  for (int lit = 0; lit < choices; ++lit) {
    const int top = lit * kKnobSize;
    SupersampledFrame(canvas, top,
                      [&](double x, double y) { return SwitchSample(x, y, choices, lit); });
    for (int k = 0; k < choices; ++k) {
      const Font::Ink ink = font.Text(nullptr, parameter.choices[k], size, 0.2, 0, 0);
      const double x = kKnobSize / 2.0 - (ink.left + ink.right) / 2.0;
      const int baseline =
          top + int(std::lround(band * (k + 0.5) - (caps.top + caps.bottom) / 2.0));
      const Rgba colour = k == lit ? Rgba{1.0, 0.62, 0.2, 1.0} : Rgba{0.58, 0.58, 0.6, 1.0};
      font.Text(&canvas, parameter.choices[k], size, 0.2, std::round(x), baseline, 1.0, colour);
    }
  }
  return canvas;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  Font font(argv[1]);
  if (!font.ok()) {
    std::fprintf(stderr, "cannot load font %s\n", argv[1]);
    return 1;
  }
  const std::string dir = std::string(argv[2]) + "/";
  bool ok = WritePng(KnobStrip(), dir + "uni-small.png", true);
  std::set<std::string> switches;
  for (const EditorLayout* layout : brindle_editor::kEditorLayouts) {
    ok = ok && WritePng(Background(font, *layout),
                        dir + brindle_editor::FileNameOf(layout->background_name), false);
    for (const ControlPlacement& control : brindle_editor::ControlsOf(*layout)) {
      if (control.kind != ControlKind::kSwitch || !switches.insert(control.image_name).second)
        continue;
      const int index = plug::ParameterIndexOfId(*layout->plugin, control.parameter_id);
      ok = ok && index >= 0 &&
           WritePng(SwitchStrip(font, layout->plugin->parameters[index]),
                    dir + brindle_editor::FileNameOf(control.image_name), true);
    }
  }
  return ok ? 0 : 1;
}
