// The DSP binary draws nothing: the UI binary shows the editor. Defining the
// effect's editor factory here keeps the editor, and the graphics and X11
// libraries behind it, out of the DSP binary (the linker then takes nothing from
// the editor's library), so that it needs no more than the C library.
#include "effect/BrindleEditor.h"

std::unique_ptr<plug::PlugEditor> MakeBrindleEditor(plug::IPlugBase&) { return nullptr; }
