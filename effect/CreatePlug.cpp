// The family's plug-ins as the modules instantiate them: with their editors,
// made when a host asks.
#include "effect/BrindleDescription.h"
#include "effect/BrindleEditor.h"
#include "effect/Plugins.h"

namespace plug {

std::unique_ptr<IPlugBase> CreatePlug(const PluginDescription& description) {
  return MakeBrindlePlugin(description, BrindleEditorMaker(description));
}

}  // namespace plug
