#pragma once

#include <memory>

#include "framework/plug/IPlugBase.h"

// One instance of `description`'s plug-in with the editor `make_editor` builds
// (none when null); null for a description that is not one of the family's.
std::unique_ptr<plug::IPlugBase> MakeBrindlePlugin(const plug::PluginDescription& description,
                                                   plug::EditorMaker make_editor);
