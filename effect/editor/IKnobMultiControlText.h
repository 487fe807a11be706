#pragma once

#include <string>

#include "framework/graphics/BitmapStrip.h"
#include "framework/graphics/IKnobMultiControl.h"
#include "framework/graphics/TextStyle.h"

// A knob drawn from an image strip with a one-line readout of its parameter's
// value (and a unit) under it. A press on the readout opens the value entry
// there; a press anywhere else starts a knob drag.
class IKnobMultiControlText : public plug::IKnobControl {
 public:
  static constexpr int kReadoutRows = 20;
  static constexpr double kGearing = 4.0;

  IKnobMultiControlText(plug::IPlugBase* plug, const plug::PixelRect& rect, int parameter_index,
                        const plug::BitmapStrip& strip, const plug::TextStyle& style,
                        const std::string& unit);
  ~IKnobMultiControlText() override;

  void OnPress(int x, int y, const plug::MouseModifiers& modifiers) override;
  bool Draw(plug::IGraphics& graphics) override;

  const plug::PixelRect& TextRect() const { return text_rect; }
  const plug::PixelRect& ImageRect() const { return image_rect; }
  const std::string& Unit() const { return unit; }
  // The readout as drawn: the value's display text, then a space and the unit when
  // there is one; empty when the value has no display text.
  std::string ReadoutText() const;

 private:
  plug::PixelRect text_rect;
  plug::PixelRect image_rect;
  plug::BitmapStrip knob_strip;
  std::string unit;
};
