#pragma once

#include <memory>

#include "framework/plug/IPlugBase.h"
#include "framework/plug/PlugEditor.h"

// Builds the effect's editor for `plug`; null when this build has none.
std::unique_ptr<plug::PlugEditor> MakeBrindleEditor(plug::IPlugBase& plug);
