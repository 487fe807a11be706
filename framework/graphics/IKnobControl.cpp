/*
 * Turns mouse drags and wheel steps into changes of the inherited value_. Both handlers add a
 * signed change, clamp the sum to 0..1 and mark the control dirty. The constructor swaps a gearing
 * that is not finite and positive for the default, because OnDrag divides by it.
 */
#include "framework/graphics/IKnobControl.h"

#include <algorithm>
#include <cmath>

namespace plug {

IKnobControl::IKnobControl(IPlugBase* plug, const PixelRect& rect, int parameter_index,
                           Direction direction, double gearing, BlendMode blend)
    : IControl(plug, rect, parameter_index, blend),
      direction_(direction),
      gearing_(std::isfinite(gearing) && gearing > 0.0 ? gearing : kDefaultGearing) {}

void IKnobControl::OnDrag(int, int, int dx, int dy, const MouseModifiers& modifiers) {
  const double gearing = modifiers.shift || modifiers.control ? gearing_ * kFineFactor : gearing_;
  double change = 0.0;
  if (direction_ == kVertical) {
    const int extent = rect_.top - rect_.bottom;  // negative: moving up raises the value
    // On a knob 100 pixels high with gearing 4, dy = -40 gives -40 / -100 / 4 = +0.1.
    if (extent != 0) change = static_cast<double>(dy) / extent / gearing;
  } else {
    const int extent = rect_.right - rect_.left;
    if (extent != 0) change = static_cast<double>(dx) / extent / gearing;
  }
  value_ = std::clamp(value_ + change, 0.0, 1.0);
  MarkDirty(true);
}

void IKnobControl::OnWheel(int, int, const MouseModifiers& modifiers, double delta) {
  if (!std::isfinite(delta)) return;
  // Here the fine factor divides, so 0.01 becomes 0.001 per unit of delta.
  const double step = modifiers.shift || modifiers.control ? kWheelStep / kFineFactor : kWheelStep;
  value_ = std::clamp(value_ + step * delta, 0.0, 1.0);
  MarkDirty(true);
}

}  // namespace plug
