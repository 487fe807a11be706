#pragma once

#include <string>

#include "framework/graphics/IControl.h"
#include "framework/graphics/PixelRect.h"

namespace plug {
class IPlugBase;
}

// The one-line readout under a control, shared by the editor's controls
// (interface thread; the value is read from the parameter's atomic): the
// parameter's value as its display text, then a space and the unit when there is
// one; empty when the value has no display text (or there is no parameter).
std::string ReadoutText(const plug::IPlugBase* plug, int parameter_index, const std::string& unit);

// A press at (x, y) on `control`'s readout `text_rect` opens the value entry there
// (unless the control's prompt is disabled). True when the press was on the
// readout, whether or not an entry opened; the control then does nothing else.
bool PressOnReadout(plug::IControl& control, const plug::PixelRect& text_rect, int x, int y);
