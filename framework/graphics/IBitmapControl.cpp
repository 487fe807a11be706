/*
 * Sizes a control to one frame of its strip and, on each draw, turns the current value into the
 * frame that the graphics copies to the control's rectangle.
 */
#include "framework/graphics/IBitmapControl.h"

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/KnobFrame.h"

namespace plug {

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, int parameter_index,
                               const BitmapStrip& strip, BlendMode blend)
    : IControl(plug, {x, y, x + strip.FrameWidth(), y + strip.FrameHeight()}, parameter_index,
               blend),
      strip_(strip) {}

bool IBitmapControl::Draw(IGraphics& graphics) {
  return graphics.DrawBitmapFrame(strip_, rect_, KnobFrameFor(value_, strip_.frames), blend_);
}

}  // namespace plug
