#pragma once

#include <array>
#include <memory>
#include <vector>

#include "effect/BrindleMeters.h"
#include "effect/editor/DisplayGeometry.h"
#include "effect/editor/DisplayModel.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/PixelBuffer.h"
#include "framework/plug/PluginDescription.h"

// The live display's level meters: one per part the plug-in's description meters
// (input, transient, sustain, and the shapers' output), a bar per channel, on the
// trace's decibel scale, falling as the plug-in's own meters fall. Redrawn only
// when a bar's top moves by a pixel. Not for the mouse. Interface thread only.
class LevelMetersControl : public plug::IControl {
 public:
  struct Bar {
    MeteredPart part;
    int channel;
    plug::PixelRect rect;  // the bar's whole height
  };

  LevelMetersControl(plug::IPlugBase* plug, const live_display::Geometry& geometry,
                     plug::Table<plug::MeterDescription> meters, std::shared_ptr<DisplayModel> model);

  bool Draw(plug::IGraphics& graphics) override;
  bool IsHit(int, int) const override { return false; }
  bool Opaque() const override { return true; }
  void OnFrame(std::chrono::steady_clock::time_point now) override;
  void OnShown(bool shown) override { model_->Show(shown); }

  const std::vector<Bar>& Bars() const { return bars_; }
  // The row a bar's level reaches, its bottom when silent.
  int TopRowOf(const Bar& bar) const;

 private:
  void DrawStill(plug::IGraphics& graphics);

  const plug::PixelRect area_;
  std::shared_ptr<DisplayModel> model_;
  std::vector<Bar> bars_;
  std::vector<MeteredPart> groups_;  // the parts in their order
  std::vector<int> drawn_rows_;
  plug::PixelBuffer still_;
};

// The meter groups a description's meters make: the parts in ascending order.
std::vector<MeteredPart> MeteredPartsOf(plug::Table<plug::MeterDescription> meters);
