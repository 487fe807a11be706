// The identity every module announces before any instance exists. Apart from
// CreatePlug so that build-time tools (the VST3 module information writer) can
// read it without the effect or its editor.
#include "effect/BrindleDescription.h"
#include "framework/plug/IPlugBase.h"

namespace plug {

const PluginDescription& ModuleDescription() { return kBrindleDescription; }

}  // namespace plug
