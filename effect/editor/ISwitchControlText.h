#pragma once

#include <string>

#include "effect/editor/IKnobMultiControlText.h"
#include "framework/graphics/ISwitchControl.h"
#include "framework/graphics/TextStyle.h"

// A switch drawn from an image strip (one frame per choice of its parameter)
// with the same one-line readout under it as the knobs: the selected choice's
// text. A press on the readout opens the value entry there (it takes a choice's
// text as shown); a press on a band of the switch selects that choice. Interface
// thread, as every control.
class ISwitchControlText : public plug::ISwitchControl {
 public:
  static constexpr int kReadoutRows = IKnobMultiControlText::kReadoutRows;

  // The strip's frames fill the top of `rect`, the readout its bottom 20 rows.
  ISwitchControlText(plug::IPlugBase* plug, const plug::PixelRect& rect, int parameter_index,
                     const plug::BitmapStrip& strip, const plug::TextStyle& style);

  void OnPress(int x, int y, const plug::MouseModifiers& modifiers) override;
  bool Draw(plug::IGraphics& graphics) override;

  const plug::PixelRect& TextRect() const { return text_rect_; }
  std::string ReadoutText() const;

 private:
  plug::PixelRect text_rect_;
};
