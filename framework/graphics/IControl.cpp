/*
 * Keeps a control's normalised value and its dirty flag. Values from the plug-in are just stored,
 * while values from the user are also passed on through the graphics. Both ways in ignore NaN and
 * infinities, since clamping would let a NaN through.
 */
#include "framework/graphics/IControl.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/IGraphics.h"

namespace plug {

IControl::IControl(IPlugBase* plug, const PixelRect& rect, int parameter_index, BlendMode blend)
    : plug_(plug), rect_(rect), target_rect_(rect), parameter_index_(parameter_index), blend_(blend) {}

void IControl::OnPress(int, int, const MouseModifiers&) {}
void IControl::OnRelease(int, int, const MouseModifiers&) {}
void IControl::OnDrag(int, int, int, int, const MouseModifiers&) {}
void IControl::OnWheel(int, int, const MouseModifiers&, double) {}

void IControl::OnDoubleClick(int, int, const MouseModifiers&) {
  if (default_value_ >= 0.0) SetValueFromUserInput(default_value_);
}

void IControl::SetValueFromPlug(double normalized) {
  if (!std::isfinite(normalized)) return;
  normalized = std::clamp(normalized, 0.0, 1.0);
  // Negative stands for no default yet; a clamped value is never below 0, so later calls leave the
  // first one in place.
  if (default_value_ < 0.0) default_value_ = normalized;
  if (value_ != normalized) {
    value_ = normalized;
    dirty_ = true;
  }
}

void IControl::SetValueFromUserInput(double normalized) {
  if (!std::isfinite(normalized)) return;
  value_ = std::clamp(normalized, 0.0, 1.0);
  MarkDirty(true);
}

void IControl::MarkDirty(bool push_to_plug) {
  dirty_ = true;
  if (push_to_plug && parameter_index_ >= 0 && graphics_ != nullptr)
    graphics_->ControlValueFromUser(*this);
}

}  // namespace plug
