// The effect as the modules instantiate it: with its editor, made when a host asks.
#include "effect/Brindle.h"
#include "effect/BrindleEditor.h"

namespace plug {

std::unique_ptr<IPlugBase> CreatePlug() { return std::make_unique<Brindle>(&MakeBrindleEditor); }

}  // namespace plug
