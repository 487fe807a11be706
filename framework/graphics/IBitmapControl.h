#pragma once

#include "BitmapStrip.h"
#include "IControl.h"

namespace plug {

// An image (or one frame of a strip, picked by the value) that does not react to
// the mouse beyond the default double click.
class IBitmapControl : public IControl {
 public:
  IBitmapControl(IPlugBase* plug, int x, int y, int parameter_index, const BitmapStrip& strip,
                 BlendMode blend = BlendMode{});
  IBitmapControl(IPlugBase* plug, int x, int y, const BitmapStrip& strip,
                 BlendMode blend = BlendMode{})
      : IBitmapControl(plug, x, y, -1, strip, blend) {}

  bool Draw(IGraphics& graphics) override;
  const BitmapStrip& Strip() const { return strip_; }

 protected:
  BitmapStrip strip_;
};

}  // namespace plug
