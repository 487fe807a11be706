#pragma once

#include "framework/plug/PluginDescription.h"
#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// The module's plug-in for `role`, found by its description: a splitter gives
// two outputs per input channel (the transient parts, then the sustained
// ones), a shaper one; the linked ones take two channels and have the Link
// parameter, the others one. Null when the module has none. Any thread.
const plug::PluginDescription* PluginFor(EffectRole role);

// The outputs per input channel of a plug-in: 2 for a splitter, 1 for a shaper.
int PartsOf(const plug::PluginDescription& plugin);

}  // namespace split
