#pragma once

namespace plug {

// What the framework core reports back to whichever host interface drives it.
// Each adapter (VST2, VST3, headless) implements it; the core calls it for
// parameter changes that originate in the editor, on the interface thread, under
// no lock of the core. An adapter whose host takes edits on another thread (a
// CLAP host's process call) queues them here and hands them over there.
class HostSeam {
 public:
  virtual ~HostSeam() = default;
  virtual void BeginEdit(int parameter_index) = 0;
  virtual void PerformEdit(int parameter_index, double normalized) = 0;
  virtual void EndEdit(int parameter_index) = 0;
};

}  // namespace plug
