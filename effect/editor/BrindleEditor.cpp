#include "effect/BrindleEditor.h"

// Placeholder until the editor exists: the effect runs without one.
std::unique_ptr<plug::PlugEditor> MakeBrindleEditor(plug::IPlugBase& /*plug*/) { return nullptr; }
