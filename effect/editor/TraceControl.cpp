/*
 * Plots the model's columns as a scrolling history with the threshold laid over them. OnFrame
 * updates the model and asks for a redraw when its version differs from the one last drawn. Draw
 * then paints from back to front: the stored backdrop, the columns, the grid, the threshold line
 * and its label. The backdrop and the label are kept as pixel buffers, so that lettering is not
 * repeated on every redraw.
 */
#include "effect/editor/TraceControl.h"

#include <cstdio>

#include "framework/graphics/IGraphics.h"
#include "framework/plug/IPlugBase.h"

namespace {

namespace colours = live_display::colours;
using live_display::LevelDecibels;
using live_display::Lettering;
using live_display::PowerDecibels;
using live_display::RowOf;

// Both forms are 10 pixels wide and centred on the same row: a line is 2 rows high, a filled block
// 8.
void Swatch(plug::PixelBuffer& into, int x, int y, std::uint32_t colour, bool line) {
  if (line)
    into.Fill({x, y + 4, x + 10, y + 6}, colour, into.Bounds());
  else
    into.Fill({x, y + 1, x + 10, y + 9}, colour, into.Bounds());
}

}  // namespace

TraceControl::TraceControl(plug::IPlugBase* plug, const live_display::Geometry& geometry, int threshold_index,
                           std::shared_ptr<DisplayModel> model)
    : plug::IControl(plug, geometry.trace_control, threshold_index),
      plot_(geometry.trace),
      model_(std::move(model)),
      label_style_(Lettering(plug::TextStyle::kAlignLeft, colours::kThreshold)) {}

// Converts the control's own normalised value through its parameter, so the line follows what the
// control holds. Without a plug-in or parameter it falls back to the bottom of the scale.
double TraceControl::ThresholdDecibels() const {
  const plug::PlugParameter* parameter = plug_ != nullptr ? plug_->ParameterAt(parameter_index_) : nullptr;
  return parameter != nullptr ? parameter->NormalizedToPlain(value_) : live_display::kBottomDecibels;
}

void TraceControl::OnFrame(std::chrono::steady_clock::time_point now) {
  model_->Update(now);
  // The drawn version starts with all bits set, a value a counter does not reach in practice, so
  // the first frame asks for a redraw.
  if (model_->TraceVersion() != drawn_version_) SetDirty();
}

void TraceControl::DrawStill(plug::IGraphics& graphics) {
  const int width = rect_.Width(), height = rect_.Height();
  still_ = plug::PixelBuffer(width, height, colours::kPanel);
  const plug::PixelRect all = still_.Bounds();
  // Everything below in the control's own coordinates.
  const plug::PixelRect plot{plot_.left - rect_.left, plot_.top - rect_.top, plot_.right - rect_.left,
                             plot_.bottom - rect_.top};
  still_.Fill({0, 0, width, 1}, colours::kPanelEdgeLight, all);
  still_.Fill({0, 0, 1, height}, colours::kPanelEdgeLight, all);
  still_.Fill({0, height - 1, width, height}, colours::kPanelEdgeDark, all);
  still_.Fill({plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1}, colours::kPlotFrame, all);
  still_.Fill(plot, colours::kPlot, all);

  // The decibel scale at the left edge.
  plug::TextRenderer& text = graphics.Text();
  const plug::TextStyle right = Lettering(plug::TextStyle::kAlignRight);
  // Only every second scale step is labelled, while Draw puts a grid line at each step between the
  // ends. The allowance of 1e-9 guards the last label against rounding in the repeated
  // subtraction.
  for (double db = live_display::kTopDecibels; db >= live_display::kBottomDecibels - 1e-9;
       db -= 2 * live_display::kScaleStepDecibels) {
    const int row = RowOf(db, plot);
    char label[8];
    std::snprintf(label, sizeof label, "%.0f", db);
    text.Draw(still_, right, label, {0, row - 5, plot.left - 4, row + 6}, all, false);
  }

  // The time scale: a tick every second, "now" at the right edge.
  const plug::TextStyle centre = Lettering(plug::TextStyle::kAlignCentre);
  for (int second = 0; second <= static_cast<int>(live_display::kTraceSeconds); ++second) {
    // Second 0 falls on the plot's last column, `plot.right - 1`, and a whole kTraceSeconds falls
    // on `plot.left`. Scaling by the width less one keeps both end ticks inside the plot.
    const int x = plot.right - 1 -
                  static_cast<int>(std::lround(second / live_display::kTraceSeconds * (plot.Width() - 1)));
    still_.Fill({x, plot.bottom + 1, x + 1, plot.bottom + 4}, colours::kPlotFrame, all);
    char label[8];
    if (second == 0)
      std::snprintf(label, sizeof label, "now");
    else
      std::snprintf(label, sizeof label, "-%d s", second);
    plug::PixelRect extent;
    // This first pass is for the label's extent. The second one draws it, moved if it would stick
    // out.
    text.Draw(still_, centre, label, {x - 20, plot.bottom + 5, x + 20, plot.bottom + 16}, all, true, &extent);
    // Inside the plot's width: the ends' labels lean inwards.
    int shift = 0;
    // With the plot starting at 30 and the label's ink at 22, the shift is 8 to the right. Past
    // the right edge it is negative: ink ending at 409 against 400 gives -9.
    if (extent.left < plot.left) shift = plot.left - extent.left;
    if (extent.right > plot.right) shift = plot.right - extent.right;
    text.Draw(still_, centre, label, {x - 20 + shift, plot.bottom + 5, x + 20 + shift, plot.bottom + 16}, all,
              false);
  }

  // The legend over the plot.
  const plug::TextStyle left = Lettering(plug::TextStyle::kAlignLeft);
  // `line` picks the swatch's form, which has to match how Draw shows that part: as a line or as a
  // filled area.
  struct Key {
    const char* name;
    std::uint32_t colour;
    bool line;
  };
  const Key keys[] = {{"Input", colours::kInput, false},
                      {"Transient", colours::kTransient, false},
                      {"Sustain", colours::kSustain, true},
                      {"Detector", colours::kDetector, true},
                      {"Threshold", colours::kThreshold, true}};
  int x = plot.left;
  const int y = plot.top - 16;
  for (const Key& key : keys) {
    Swatch(still_, x, y, key.colour, key.line);
    plug::PixelRect extent;
    text.Draw(still_, left, key.name, {x + 14, y - 1, x + 200, y + 11}, all, false, &extent);
    // The next entry starts 14 pixels after this name's ink: a swatch at 30 has its name at 44,
    // and if that ends at 80 the next swatch is at 94. The maximum keeps entries from overlapping
    // if the extent comes back empty.
    x = std::max(extent.right, x + 14) + 14;
  }
}

bool TraceControl::Draw(plug::IGraphics& graphics) {
  if (still_.Width() != rect_.Width()) DrawStill(graphics);
  graphics.DrawBitmapFrame(live_display::AsStrip(still_), rect_, 1, plug::BlendMode{});

  const int columns = model_->ColumnCount();
  const int bottom = plot_.bottom;
  const double threshold = ThresholdDecibels();
  // A line through the columns' rows, each column joined to the one before.
  struct Line {
    // -1 means there is no earlier point to join, so the next column draws just its own thickness.
    int last_row = -1;
    void To(plug::IGraphics& g, int x, int row, int thickness, std::uint32_t colour) {
      // Fills the whole span between the two rows, so steep moves leave no holes. Going from row
      // 40 to row 46 with thickness 2 fills rows 40 to 47 in this column.
      const int from = last_row < 0 ? row : last_row;
      g.FillRect({x, std::min(row, from), x + 1, std::max(row, from) + thickness}, colour);
      last_row = row;
    }
  } sustain, detector;
  // Bounded by both counts, so a model with more columns than the plot is wide does not draw
  // outside it.
  for (int x = 0; x < columns && x < plot_.Width(); ++x) {
    const DisplayModel::Column& column = model_->ColumnAt(x);
    const int px = plot_.left + x;
    const double input = LevelDecibels(column.input), transient = LevelDecibels(column.transient);
    const double sustained = LevelDecibels(column.sustain), rise = PowerDecibels(column.detector);
    if (!column.filled) {
      // A column without data breaks both lines. Otherwise the next filled column would be joined
      // to a point from before the gap.
      sustain.last_row = detector.last_row = -1;
      continue;
    }
    // The input and the transient part filled from the bottom, the sustained part
    // a line; a part at the floor shows nothing.
    if (input > live_display::kBottomDecibels)
      graphics.FillRect({px, RowOf(input, plot_), px + 1, bottom}, colours::kInput);
    // Painted after the input, so it covers the input's fill up to the transient part's own
    // height.
    if (transient > live_display::kBottomDecibels)
      graphics.FillRect({px, RowOf(transient, plot_), px + 1, bottom}, colours::kTransient);
    if (sustained > live_display::kBottomDecibels)
      sustain.To(graphics, px, RowOf(sustained, plot_), 2, colours::kSustain);
    else
      sustain.last_row = -1;
    // The colour is chosen for each column against the current threshold, so moving the threshold
    // recolours the history already on screen. A rise exactly at the threshold keeps the plain
    // colour.
    if (rise > live_display::kBottomDecibels)
      detector.To(graphics, px, RowOf(rise, plot_), 1, rise > threshold ? colours::kDetectorOver : colours::kDetector);
    else
      detector.last_row = -1;
  }
  // The grid over the parts, faint.
  for (double db = live_display::kTopDecibels - live_display::kScaleStepDecibels;
       db > live_display::kBottomDecibels + 1e-9; db -= live_display::kScaleStepDecibels) {
    const int row = RowOf(db, plot_);
    graphics.FillRect({plot_.left, row, plot_.right, row + 1}, colours::kGrid);
  }
  // The threshold, dashed, and its value at the right end.
  const int row = RowOf(threshold, plot_);
  // Each dash is 5 pixels followed by a gap of 4. The minimum cuts the last dash off at the plot's
  // edge.
  for (int x = plot_.left; x < plot_.right; x += 9)
    graphics.FillRect({x, row, std::min(x + 5, plot_.right), row + 1}, colours::kThreshold);
  char label[32];
  std::snprintf(label, sizeof label, "Threshold %.1f dB", threshold);
  // Lettered once per value, then laid on a dark ground, legible over any part.
  if (label != label_text_) {
    label_text_ = label;
    plug::PixelRect extent;
    // A buffer as wide as the plot serves to measure the text. It is then replaced by one just
    // wide enough for the ink, at least 1 pixel, so that the label can be set against the right
    // edge.
    label_ = plug::PixelBuffer(plot_.Width(), 11, 0x00000000u);
    graphics.Text().Draw(label_, label_style_, label_text_, label_.Bounds(), label_.Bounds(), true, &extent);
    label_ = plug::PixelBuffer(std::max(1, extent.right), 11, 0x00000000u);
    graphics.Text().Draw(label_, label_style_, label_text_, label_.Bounds(), label_.Bounds(), false);
  }
  // With the plot's right edge at 400 and a label 60 pixels wide, the text spans 337 to 397 and
  // its ground 334 to 399. Both cover the 11 rows from `row - 12`, matching the buffer's height
  // and leaving one row free above the dashed line.
  const int label_left = plot_.right - 3 - label_.Width();
  graphics.FillRect({label_left - 3, row - 12, plot_.right - 1, row - 1}, colours::kLabelGround);
  graphics.DrawBitmapFrame(live_display::AsStrip(label_), {label_left, row - 12, plot_.right - 3, row - 1}, 1,
                           plug::BlendMode{});
  // Stored after painting, so OnFrame stays quiet until the model's version moves on.
  drawn_version_ = model_->TraceVersion();
  return true;
}
