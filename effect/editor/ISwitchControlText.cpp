/*
 * Adds a text line to the framework's switch, which keeps the choice bands and their selection.
 * The base class is given only the strip frame at the top of the rectangle, and the bottom rows
 * belong to the readout.
 */
#include "effect/editor/ISwitchControlText.h"

#include "effect/editor/ValueReadout.h"
#include "framework/graphics/IGraphics.h"

namespace {

// A free function, because the base class needs this rectangle before the members of the derived
// class exist.
plug::PixelRect StripFrameAt(const plug::PixelRect& rect, const plug::BitmapStrip& strip) {
  return {rect.left, rect.top, rect.left + strip.FrameWidth(), rect.top + strip.FrameHeight()};
}

}  // namespace

ISwitchControlText::ISwitchControlText(plug::IPlugBase* plug, const plug::PixelRect& rect,
                                       int parameter_index, const plug::BitmapStrip& strip,
                                       const plug::TextStyle& style)
    : plug::ISwitchControl(plug, rect, StripFrameAt(rect, strip), parameter_index, strip),
      text_rect_{rect.left, rect.bottom - kReadoutRows, rect.right, rect.bottom} {
  text_style_ = style;
  disable_prompt_ = false;
}

std::string ISwitchControlText::ReadoutText() const {
  return ::ReadoutText(plug_, parameter_index_, "");
}

void ISwitchControlText::OnPress(int x, int y, const plug::MouseModifiers& modifiers) {
  // The readout is asked first. Only a press it does not claim reaches the base class, which would
  // otherwise handle presses meant for the text.
  if (PressOnReadout(*this, text_rect_, x, y)) return;
  plug::ISwitchControl::OnPress(x, y, modifiers);
}

bool ISwitchControlText::Draw(plug::IGraphics& graphics) {
  plug::ISwitchControl::Draw(graphics);
  const std::string text = ReadoutText();
  if (text.empty()) return true;
  return graphics.DrawTextInRect(text_style_, text, text_rect_, false);
}
