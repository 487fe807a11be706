/*
 * Shows current levels as vertical bars, grouped by metered part, on a backdrop that is rendered
 * once and reused. The constructor fixes the bars' places. On each frame OnFrame updates the
 * shared model and compares the row each bar would reach with the row last drawn, and Draw records
 * those rows again. Bars are kept in window coordinates, while the backdrop is drawn in the
 * control's own.
 */
#include "effect/editor/LevelMetersControl.h"

#include <algorithm>
#include <cstdio>

#include "framework/graphics/IGraphics.h"

namespace {

namespace colours = live_display::colours;
using live_display::Lettering;
using live_display::RowOf;

std::uint32_t ColourOf(MeteredPart part) {
  switch (part) {
    case MeteredPart::kInput: return colours::kInput;
    case MeteredPart::kTransient: return colours::kTransient;
    case MeteredPart::kSustain: return colours::kSustain;
    case MeteredPart::kOutput: return colours::kOutput;
  }
  return colours::kInput;
}

const char* LabelOf(MeteredPart part) {
  switch (part) {
    case MeteredPart::kInput: return "In";
    case MeteredPart::kTransient: return "Tr";
    case MeteredPart::kSustain: return "Su";
    case MeteredPart::kOutput: return "Out";
  }
  return "";
}

}  // namespace

// Several meters of one part, such as its channels, make a single entry. Sorting makes the result
// independent of the order in the description. The live display sizes its geometry from this count
// and the constructor places its groups from the same function, so the two agree.
std::vector<MeteredPart> MeteredPartsOf(plug::Table<plug::MeterDescription> meters) {
  std::vector<MeteredPart> parts;
  for (const plug::MeterDescription& meter : meters)
    if (std::find(parts.begin(), parts.end(), PartOfMeter(meter.id)) == parts.end())
      parts.push_back(PartOfMeter(meter.id));
  std::sort(parts.begin(), parts.end());
  return parts;
}

LevelMetersControl::LevelMetersControl(plug::IPlugBase* plug, const live_display::Geometry& geometry,
                                       plug::Table<plug::MeterDescription> meters,
                                       std::shared_ptr<DisplayModel> model)
    : plug::IControl(plug, geometry.meters_control), area_(geometry.meters), model_(std::move(model)),
      groups_(MeteredPartsOf(meters)) {
  // A group has as many bars as its highest channel index plus one: meters for channels 0 and 1
  // give two bars, and a lone meter for channel 0 gives one.
  for (size_t g = 0; g < groups_.size(); ++g) {
    int channels = 0;
    for (const plug::MeterDescription& meter : meters)
      if (PartOfMeter(meter.id) == groups_[g]) channels = std::max(channels, ChannelOfMeter(meter.id) + 1);
    const int left = area_.left + static_cast<int>(g) * (live_display::kMeterWidth + live_display::kMeterGap);
    // One wide bar, or two side by side (left, right) with a pixel between.
    const int bar_width = channels == 1 ? 12 : (live_display::kMeterWidth - 2) / 2;
    // Centres the bars within the group's width. A single 12-pixel bar gets equal margins, up to
    // rounding, while two bars with their gap fill an even width exactly and start at `left`.
    const int first = left + (live_display::kMeterWidth - (channels * bar_width + (channels - 1) * 2)) / 2;
    for (int c = 0; c < channels; ++c) {
      // The step leaves 2 pixels between bars, which the one-pixel frames DrawStill puts around
      // each bar fill exactly.
      const int x = first + c * (bar_width + 2);
      bars_.push_back({groups_[g], c, {x, area_.top, x + bar_width, area_.bottom}});
    }
  }
  // -1 means not drawn yet. It matches no row of a bar, so the first OnFrame asks for a redraw
  // even when everything is silent.
  drawn_rows_.assign(bars_.size(), -1);
}

int LevelMetersControl::TopRowOf(const Bar& bar) const {
  const float level = model_->Level(bar.part, bar.channel);
  // Written as a negated comparison so that a NaN level also counts as silent, and zero never
  // reaches the decibel conversion.
  if (!(level > 0.0f)) return bar.rect.bottom;
  const double decibels = live_display::LevelDecibels(level);
  // A level at or below the end of the scale gives an empty bar, the same result as silence.
  if (!(decibels > live_display::kBottomDecibels)) return bar.rect.bottom;
  return RowOf(decibels, bar.rect);
}

void LevelMetersControl::OnFrame(std::chrono::steady_clock::time_point now) {
  model_->Update(now);
  // Rows are compared rather than levels, so a change too small to move a bar's top costs no
  // redraw.
  for (size_t b = 0; b < bars_.size(); ++b)
    if (TopRowOf(bars_[b]) != drawn_rows_[b]) SetDirty();
}

void LevelMetersControl::DrawStill(plug::IGraphics& graphics) {
  const int width = rect_.Width(), height = rect_.Height();
  still_ = plug::PixelBuffer(width, height, colours::kPanel);
  const plug::PixelRect all = still_.Bounds();
  // Moves a window rectangle into the backdrop's coordinates: with the control's left edge at 500,
  // a bar starting at 510 starts at 10 in the buffer.
  const auto local = [&](const plug::PixelRect& r) {
    return plug::PixelRect{r.left - rect_.left, r.top - rect_.top, r.right - rect_.left, r.bottom - rect_.top};
  };
  still_.Fill({0, 0, width, 1}, colours::kPanelEdgeLight, all);
  still_.Fill({width - 1, 0, width, height}, colours::kPanelEdgeDark, all);
  still_.Fill({0, height - 1, width, height}, colours::kPanelEdgeDark, all);
  for (const Bar& bar : bars_) {
    const plug::PixelRect r = local(bar.rect);
    // The larger rectangle goes first and the plot colour covers its inside, which leaves a
    // one-pixel frame. In the opposite order the frame would hide the plot.
    still_.Fill({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, colours::kPlotFrame, all);
    still_.Fill(r, colours::kPlot, all);
  }
  plug::TextRenderer& text = graphics.Text();
  // The scale at the right edge, as the trace's at the left.
  const plug::PixelRect area = local(area_);
  // Labels every second scale step. The small allowance keeps the bottom label when repeated
  // subtraction ends slightly below the limit.
  for (double db = live_display::kTopDecibels; db >= live_display::kBottomDecibels - 1e-9;
       db -= 2 * live_display::kScaleStepDecibels) {
    const int row = RowOf(db, area);
    char label[8];
    std::snprintf(label, sizeof label, "%.0f", db);
    text.Draw(still_, Lettering(plug::TextStyle::kAlignLeft), label, {area.right + 4, row - 5, width, row + 6},
              all, false);
    still_.Fill({area.right + 1, row, area.right + 3, row + 1}, colours::kPlotFrame, all);
  }
  // Each group's name under it.
  for (size_t g = 0; g < groups_.size(); ++g) {
    // Must use the same spacing as the constructor, or the names would no longer stand under their
    // bars.
    const int left = area.left + static_cast<int>(g) * (live_display::kMeterWidth + live_display::kMeterGap);
    text.Draw(still_, Lettering(plug::TextStyle::kAlignCentre), LabelOf(groups_[g]),
              {left - 4, area.bottom + 5, left + live_display::kMeterWidth + 4, area.bottom + 16}, all, false);
  }
}

bool LevelMetersControl::Draw(plug::IGraphics& graphics) {
  // The backdrop needs the graphics object's text renderer, so it is made on the first Draw and
  // not in the constructor. A change of width makes it anew, while a change of height alone does
  // not.
  if (still_.Width() != rect_.Width()) DrawStill(graphics);
  graphics.DrawBitmapFrame(live_display::AsStrip(still_), rect_, 1, plug::BlendMode{});
  for (size_t b = 0; b < bars_.size(); ++b) {
    const Bar& bar = bars_[b];
    // Read afresh from the model, and stored below exactly as painted, so that OnFrame compares
    // with what is on screen.
    const int top = TopRowOf(bar);
    if (top < bar.rect.bottom) graphics.FillRect({bar.rect.left, top, bar.rect.right, bar.rect.bottom}, ColourOf(bar.part));
    drawn_rows_[b] = top;
  }
  // The grid across the bars, as over the trace.
  for (double db = live_display::kTopDecibels - live_display::kScaleStepDecibels;
       db > live_display::kBottomDecibels + 1e-9; db -= live_display::kScaleStepDecibels) {
    // The lines start one step below the top and stop short of the bottom, so neither end of a bar
    // gets one. They come after the bars, which would otherwise cover them.
    const int row = RowOf(db, area_);
    for (const Bar& bar : bars_) graphics.FillRect({bar.rect.left, row, bar.rect.right, row + 1}, colours::kGrid);
  }
  return true;
}
