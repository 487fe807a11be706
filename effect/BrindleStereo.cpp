#include "effect/BrindleStereo.h"

#include <algorithm>

#include "effect/BrindleDescription.h"

BrindleStereo::BrindleStereo(plug::EditorMaker make_editor)
    : plug::IPlugBase(kBrindleStereoDescription), make_editor_(make_editor) {
  NotifyAllParameters();
  Reset();
}

BrindleStereo::~BrindleStereo() { AttachEditor(nullptr); }

std::unique_ptr<plug::PlugEditor> BrindleStereo::CreateEditor() {
  return make_editor_ != nullptr ? make_editor_(*this) : nullptr;
}

void BrindleStereo::ProcessBlock(double** inputs, double** outputs, int frames) {
  // Provisional until the linked split joins: all of each channel is transient.
  for (int c = 0; c < 2; ++c) {
    std::copy_n(inputs[c], frames, outputs[c]);
    std::fill_n(outputs[2 + c], frames, 0.0);
  }
}
