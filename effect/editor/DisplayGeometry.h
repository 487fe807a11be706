#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effect/editor/EditorLayout.h"
#include "framework/graphics/ArgbColor.h"
#include "framework/graphics/BitmapStrip.h"
#include "framework/graphics/PixelBuffer.h"
#include "framework/graphics/PixelRect.h"
#include "framework/graphics/TextStyle.h"

// Where the live display's parts stand and how it draws levels. The display takes
// the editor's whole width under the knob rows (the background image and its
// knobs stay as they are; the window grows by kHeight): on the left the trace of
// the last kTraceSeconds, on the right the level meters, both on one decibel
// scale, lettered at the outer edges, with a legend over the trace and a time
// scale under it. Header-only: plain numbers.
namespace live_display {

inline constexpr int kHeight = brindle_editor::kLiveDisplayHeight;
inline constexpr double kTraceSeconds = 4.0;
inline constexpr double kTopDecibels = 0.0;
inline constexpr double kBottomDecibels = -60.0;
inline constexpr double kScaleStepDecibels = 10.0;  // a grid line every step, lettered every other

// The editor's margins (27 pixels, as the knob rows keep).
inline constexpr int kMargin = 27;
inline constexpr int kPlotTop = 24;     // below the display's top: the legend's room
inline constexpr int kPlotBottom = 22;  // above the display's bottom: the time scale's room
inline constexpr int kMeterWidth = 24;  // one part's meter: one bar, or two for stereo
inline constexpr int kMeterGap = 6;
inline constexpr int kTraceToMeters = 16;

struct Geometry {
  plug::PixelRect panel;           // the whole display
  plug::PixelRect trace_control;   // the trace's control: the panel left of the meters
  plug::PixelRect trace;           // the trace's plot
  plug::PixelRect meters_control;  // the meters' control: the rest of the panel
  plug::PixelRect meters;          // the bars' area
};

// The display of an editor `width` wide, under the knobs that end at `top`, with
// `meter_groups` meters (one per part shown).
constexpr Geometry GeometryFor(int width, int top, int meter_groups) {
  const int bottom = top + kHeight;
  const int plot_top = top + kPlotTop, plot_bottom = bottom - kPlotBottom;
  const int meters_right = width - kMargin;
  const int meters_left = meters_right - meter_groups * kMeterWidth - (meter_groups - 1) * kMeterGap;
  const int split = meters_left - kTraceToMeters / 2;
  return {{0, top, width, bottom},
          {0, top, split, bottom},
          {kMargin, plot_top, meters_left - kTraceToMeters, plot_bottom},
          {split, top, width, bottom},
          {meters_left, plot_top, meters_right, plot_bottom}};
}

// The row of `decibels` in a plot: the top row at kTopDecibels, the bottom row at
// kBottomDecibels, clamped.
inline int RowOf(double decibels, const plug::PixelRect& plot) {
  if (!(decibels > kBottomDecibels)) decibels = kBottomDecibels;  // also a NaN
  decibels = std::min(decibels, kTopDecibels);
  const double share = (kTopDecibels - decibels) / (kTopDecibels - kBottomDecibels);
  return plot.top + static_cast<int>(std::lround(share * (plot.Height() - 1)));
}

// Decibels of a linear level and of a power (the detector).
inline double LevelDecibels(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY; }
inline double PowerDecibels(double power) { return power > 0.0 ? 10.0 * std::log10(power) : -INFINITY; }

// The colours, one per part wherever it shows (trace, meters, legend).
namespace colours {
inline constexpr std::uint32_t kPanel = 0xFF17191Bu;
inline constexpr std::uint32_t kPanelEdgeLight = 0x2EFFFFFFu;
inline constexpr std::uint32_t kPanelEdgeDark = 0x80000000u;
inline constexpr std::uint32_t kPlot = 0xFF0B0C0Du;
inline constexpr std::uint32_t kPlotFrame = 0xFF3C4146u;
inline constexpr std::uint32_t kGrid = 0x24FFFFFFu;
inline constexpr std::uint32_t kLettering = 0xFFB4BAC0u;
inline constexpr std::uint32_t kInput = 0xFF505860u;
inline constexpr std::uint32_t kSustain = 0xFF3FB5CCu;
inline constexpr std::uint32_t kTransient = 0xFFF28C1Cu;  // the knobs' orange
inline constexpr std::uint32_t kOutput = 0xFFE6E6E6u;
inline constexpr std::uint32_t kDetector = 0xFFF5E050u;
inline constexpr std::uint32_t kDetectorOver = 0xFFFFFFA0u;  // above the threshold
inline constexpr std::uint32_t kThreshold = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLabelGround = 0xC80B0C0Du;
}  // namespace colours

// A control's own picture of its still parts as a one-frame strip, for the
// graphics' blit.
inline plug::BitmapStrip AsStrip(const plug::PixelBuffer& image) {
  plug::BitmapStrip strip;
  strip.image = &image;
  strip.width = image.Width();
  strip.height = image.Height();
  strip.frames = 1;
  return strip;
}

// The display's lettering: scale, legend, labels.
inline plug::TextStyle Lettering(int alignment, std::uint32_t colour = colours::kLettering) {
  const plug::ArgbColor argb{static_cast<std::int32_t>(colour >> 24), static_cast<std::int32_t>((colour >> 16) & 0xFF),
                             static_cast<std::int32_t>((colour >> 8) & 0xFF), static_cast<std::int32_t>(colour & 0xFF)};
  return plug::TextStyle("Verdana", 9, argb, plug::TextStyle::kNormal, alignment);
}

}  // namespace live_display
