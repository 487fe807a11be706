#pragma once

#include "BitmapStrip.h"
#include "IControl.h"

namespace plug {

// A switch between the values of a stepped parameter, drawn as one frame of an
// image strip per position (frame k shows position k selected). The positions
// lie in equal bands from top to bottom of `image_rect`, as the strip's frames
// draw them; a press (or a double click) on a band selects its position, the
// wheel steps to the next one up or down. Position k is the normalised value
// k / (positions - 1), where a stepped parameter's whole values lie. Interface
// thread, as every control.
class ISwitchControl : public IControl {
 public:
  // The strip's frame count is the number of positions (at least 2).
  ISwitchControl(IPlugBase* plug, const PixelRect& rect, const PixelRect& image_rect,
                 int parameter_index, const BitmapStrip& strip);

  void OnPress(int x, int y, const MouseModifiers& modifiers) override;
  void OnDoubleClick(int x, int y, const MouseModifiers& modifiers) override;
  void OnWheel(int x, int y, const MouseModifiers& modifiers, double delta) override;
  bool Draw(IGraphics& graphics) override;

  int Positions() const { return positions_; }
  // The position the value stands at (the nearest one).
  int Position() const;
  // The position of the band holding (x, y), or -1 outside the image.
  int PositionAt(int x, int y) const;
  const PixelRect& ImageRect() const { return image_rect_; }
  const BitmapStrip& Strip() const { return strip_; }

 protected:
  void Select(int position);

  PixelRect image_rect_;
  BitmapStrip strip_;
  int positions_;
};

}  // namespace plug
