#pragma once

#include "framework/graphics/IGraphics.h"
#include "framework/plug/IPlugBase.h"

// Adds the live display (trace and level meters) to `graphics` under the knob
// rows that end at `top`: the whole width, live_display::kHeight high. The
// display reads the effect's feed, which `plug` must offer (FeedsDisplay); false,
// and nothing added, when it does not. Interface thread.
bool AddLiveDisplay(plug::IGraphics& graphics, plug::IPlugBase& plug, int top);
