#pragma once

#include "framework/plug/IPlugBase.h"

// The shaper, mono or stereo by its description: the split's transient and
// sustained parts weighted by their gains and added again, in place. Threads as
// IPlugBase sets out.
class BrindleShaper : public plug::IPlugBase {
 public:
  BrindleShaper(const plug::PluginDescription& description, plug::EditorMaker make_editor = nullptr);
  ~BrindleShaper() override;

  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  std::unique_ptr<plug::PlugEditor> CreateEditor() override;

 private:
  const plug::EditorMaker make_editor_;
};
