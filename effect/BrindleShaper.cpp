#include "effect/BrindleShaper.h"

#include <algorithm>

BrindleShaper::BrindleShaper(const plug::PluginDescription& description, plug::EditorMaker make_editor)
    : plug::IPlugBase(description), make_editor_(make_editor) {
  NotifyAllParameters();
  Reset();
}

BrindleShaper::~BrindleShaper() { AttachEditor(nullptr); }

std::unique_ptr<plug::PlugEditor> BrindleShaper::CreateEditor() {
  return make_editor_ != nullptr ? make_editor_(*this) : nullptr;
}

void BrindleShaper::ProcessBlock(double** inputs, double** outputs, int frames) {
  // Provisional until the split joins: the neutral settings' output.
  for (int c = 0; c < InputChannelCount(); ++c) std::copy_n(inputs[c], frames, outputs[c]);
}
