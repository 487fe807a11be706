#pragma once

#include "BitmapStrip.h"
#include "IKnobControl.h"

namespace plug {

// A knob drawn as one frame of an image strip, picked by its value.
class IKnobMultiControl : public IKnobControl {
 public:
  IKnobMultiControl(IPlugBase* plug, const PixelRect& rect, int parameter_index,
                    const BitmapStrip& strip, Direction direction = kVertical,
                    double gearing = kDefaultGearing);

  bool Draw(IGraphics& graphics) override;
  const BitmapStrip& Strip() const { return strip_; }

 protected:
  BitmapStrip strip_;
};

}  // namespace plug
