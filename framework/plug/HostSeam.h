#pragma once

namespace plug {

// What the framework core reports back to whichever host interface drives it.
// Each adapter (VST2, VST3, headless) implements it; the core calls it for
// parameter changes that originate in the editor.
class HostSeam {
 public:
  virtual ~HostSeam() = default;
  virtual void BeginEdit(int parameter_index) = 0;
  virtual void PerformEdit(int parameter_index, double normalized) = 0;
  virtual void EndEdit(int parameter_index) = 0;
};

}  // namespace plug
