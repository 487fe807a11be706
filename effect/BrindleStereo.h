#pragma once

#include "framework/plug/IPlugBase.h"

// The stereo splitter: the transient parts of both channels on the main bus
// (outputs 0 and 1), the sustained parts on the second (outputs 2 and 3), one
// linked detector. Threads as IPlugBase sets out.
class BrindleStereo : public plug::IPlugBase {
 public:
  explicit BrindleStereo(plug::EditorMaker make_editor = nullptr);
  ~BrindleStereo() override;

  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  std::unique_ptr<plug::PlugEditor> CreateEditor() override;

 private:
  const plug::EditorMaker make_editor_;
};
