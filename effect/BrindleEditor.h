#pragma once

#include <memory>

#include "framework/plug/IPlugBase.h"
#include "framework/plug/PlugEditor.h"

// Builds the editor of `plug`'s plug-in from its layout (effect/editor); null
// when it has none or this build lacks its images. Interface thread.
std::unique_ptr<plug::PlugEditor> MakeBrindleEditor(plug::IPlugBase& plug);

// The editor maker of `plugin`: null for a plug-in without an editor layout.
plug::EditorMaker BrindleEditorMaker(const plug::PluginDescription& plugin);
