/*
 * Draws a knob from a strip of frames and a line of text below it, and shares presses between the
 * two. The constructor splits the control's rectangle once into an image part and a text part.
 * Draw and OnPress both rely on that split, so what is seen and what is pressed stay in step.
 */
#include "effect/editor/IKnobMultiControlText.h"

#include "effect/editor/ValueReadout.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/KnobFrame.h"

IKnobMultiControlText::IKnobMultiControlText(plug::IPlugBase* plug, const plug::PixelRect& rect,
                                             int parameter_index, const plug::BitmapStrip& strip,
                                             const plug::TextStyle& style, const std::string& unit_text)
    : plug::IKnobControl(plug, rect, parameter_index, kVertical, kGearing,
                         plug::BlendMode{plug::BlendMode::kOver, 1.0f}),
      text_rect(),
      image_rect(),
      knob_strip(strip),
      unit(unit_text) {
  text_style_ = style;
  text_rect = {rect.left, rect.bottom - kReadoutRows, rect.right, rect.bottom};
  // A strip of 1560 rows with 20 frames gives an image 78 rows high. A frame count of zero or less
  // is taken as 1, which avoids a division by zero.
  const int frames = strip.frames > 0 ? strip.frames : 1;
  image_rect = {rect.left, rect.top, rect.left + strip.width, rect.top + strip.height / frames};
  // The readout opens the value entry.
  disable_prompt_ = false;
}

IKnobMultiControlText::~IKnobMultiControlText() = default;

std::string IKnobMultiControlText::ReadoutText() const {
  return ::ReadoutText(plug_, parameter_index_, unit);
}

bool IKnobMultiControlText::Draw(plug::IGraphics& graphics) {
  graphics.DrawBitmapFrame(knob_strip, image_rect, plug::KnobFrameFor(value_, knob_strip.frames),
                           blend_);
  const std::string text = ReadoutText();
  // A value without text is not a failed draw, so the knob alone counts as success.
  if (text.empty()) return true;
  return graphics.DrawTextInRect(text_style_, text, text_rect, false);
}

void IKnobMultiControlText::OnPress(int x, int y, const plug::MouseModifiers& modifiers) {
  if (PressOnReadout(*this, text_rect, x, y)) return;
  // A press on the knob: a drag by nothing, which sends the current value on.
  OnDrag(x, y, 0, 0, modifiers);
}
