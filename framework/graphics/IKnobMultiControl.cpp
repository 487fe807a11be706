/*
 * Draws the knob by turning the inherited value_ into a frame number at each Draw; with 101
 * frames, 0.5 gives int(50.5) + 1 = frame 51.
 */
#include "framework/graphics/IKnobMultiControl.h"

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/KnobFrame.h"

namespace plug {

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, const PixelRect& rect, int parameter_index,
                                     const BitmapStrip& strip, Direction direction, double gearing)
    : IKnobControl(plug, rect, parameter_index, direction, gearing), strip_(strip) {}

bool IKnobMultiControl::Draw(IGraphics& graphics) {
  return graphics.DrawBitmapFrame(strip_, rect_, KnobFrameFor(value_, strip_.frames), blend_);
}

}  // namespace plug
