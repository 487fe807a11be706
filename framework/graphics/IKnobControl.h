#pragma once

#include "IControl.h"

namespace plug {

// A control turned by dragging and by the wheel. A drag changes the value by
// the movement over the control's extent divided by the gearing (10 times finer
// with shift or control held); dragging up (or right) raises it.
class IKnobControl : public IControl {
 public:
  enum Direction { kVertical = 0, kHorizontal = 1 };
  static constexpr double kDefaultGearing = 4.0;
  static constexpr double kWheelStep = 0.01;
  static constexpr double kFineFactor = 10.0;

  IKnobControl(IPlugBase* plug, const PixelRect& rect, int parameter_index,
               Direction direction = kVertical, double gearing = kDefaultGearing,
               BlendMode blend = BlendMode{});

  void OnDrag(int x, int y, int dx, int dy, const MouseModifiers& modifiers) override;
  void OnWheel(int x, int y, const MouseModifiers& modifiers, double delta) override;

  Direction DragDirection() const { return direction_; }
  double Gearing() const { return gearing_; }

 protected:
  Direction direction_;
  double gearing_;
};

}  // namespace plug
