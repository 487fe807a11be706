/*
 * Turns presses and wheel steps into one of a fixed number of positions and stores it as the
 * control's normalised value. No position is kept: Position works it out from the value, so a
 * value changed elsewhere shows at the next Draw. Both input paths end in Select.
 */
#include "framework/graphics/ISwitchControl.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/KnobFrame.h"

namespace plug {

ISwitchControl::ISwitchControl(IPlugBase* plug, const PixelRect& rect, const PixelRect& image_rect,
                               int parameter_index, const BitmapStrip& strip)
    : IControl(plug, rect, parameter_index, BlendMode{BlendMode::kOver, 1.0f}),
      image_rect_(image_rect),
      strip_(strip),
      positions_(std::max(2, strip.frames)) {}

int ISwitchControl::Position() const { return KnobFrameFor(value_, positions_) - 1; }

int ISwitchControl::PositionAt(int x, int y) const {
  // A point inside means a positive height, so the division below is defined: with 3 positions on
  // 90 rows, row 59 gives 59 * 3 / 90 = 1.
  if (!image_rect_.Contains(x, y)) return -1;
  return std::min(positions_ - 1, (y - image_rect_.top) * positions_ / image_rect_.Height());
}

void ISwitchControl::Select(int position) {
  // The clamp makes the wheel stop at the end positions instead of wrapping round.
  position = std::clamp(position, 0, positions_ - 1);
  SetValueFromUserInput(static_cast<double>(position) / (positions_ - 1));
}

void ISwitchControl::OnPress(int x, int y, const MouseModifiers&) {
  const int position = PositionAt(x, y);
  if (position >= 0) Select(position);
}

void ISwitchControl::OnDoubleClick(int x, int y, const MouseModifiers& modifiers) {
  OnPress(x, y, modifiers);
}

void ISwitchControl::OnWheel(int, int, const MouseModifiers&, double delta) {
  if (!std::isfinite(delta) || delta == 0.0) return;
  // Wheel up moves to the band above.
  Select(Position() + (delta > 0.0 ? -1 : 1));
}

bool ISwitchControl::Draw(IGraphics& graphics) {
  return graphics.DrawBitmapFrame(strip_, image_rect_, Position() + 1, blend_);
}

}  // namespace plug
