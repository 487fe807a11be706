#pragma once

#include <memory>
#include <string>

#include "effect/editor/DisplayGeometry.h"
#include "effect/editor/DisplayModel.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/PixelBuffer.h"

// The live display's trace: the last seconds, newest at the right, one column per
// slice of time, in decibels: the input's peaks (grey) and the transient part's
// (orange) filled from the bottom, the sustained part's as a line (teal), the
// detector's rise (yellow line, brighter above the threshold) and the threshold
// (dashed, following the Threshold parameter, which the control is bound to).
// Where the yellow line crosses the dashed one, the split takes the transient part.
// Not for the mouse. Interface thread only, as every control; it reads the model,
// which the trace and the meters share.
class TraceControl : public plug::IControl {
 public:
  TraceControl(plug::IPlugBase* plug, const live_display::Geometry& geometry, int threshold_index,
               std::shared_ptr<DisplayModel> model);

  bool Draw(plug::IGraphics& graphics) override;
  bool IsHit(int, int) const override { return false; }
  bool Opaque() const override { return true; }
  void OnFrame(std::chrono::steady_clock::time_point now) override;
  void OnShown(bool shown) override { model_->Show(shown); }

  const plug::PixelRect& Plot() const { return plot_; }
  const DisplayModel& Model() const { return *model_; }
  double ThresholdDecibels() const;

 private:
  // The parts that never change: panel, plot, grid, scale, legend.
  void DrawStill(plug::IGraphics& graphics);

  const plug::PixelRect plot_;
  std::shared_ptr<DisplayModel> model_;
  std::uint64_t drawn_version_ = ~std::uint64_t{0};
  plug::PixelBuffer still_;
  // The threshold's label, lettered when its text changes.
  const plug::TextStyle label_style_;
  std::string label_text_;
  plug::PixelBuffer label_;
};
