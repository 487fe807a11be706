#pragma once

namespace plug {

// What the framework core knows of an editor. The graphics layer's IGraphics
// implements it; the core owns the attached editor and keeps its controls in
// step with the parameters. Window handling is reached through the same object
// by the adapters (VST2 editor opcodes, VST3 view).
class PlugEditor {
 public:
  virtual ~PlugEditor() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Moves every control bound to the parameter to the normalised value, without
  // telling the plug-in (the change came from it).
  virtual void SetParameterFromPlug(int parameter_index, double normalized) = 0;
};

}  // namespace plug
