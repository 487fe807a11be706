#pragma once

#include <memory>
#include <vector>

#include "framework/plug/HostSeam.h"
#include "framework/plug/IPlugBase.h"

namespace plug {

// Runs a plug-in as a host would, without any host interface: construct, open
// (every parameter notified in index order), set the rate (then Reset), process.
// One thread at a time, as a command-line tool or a test drives it; it never
// activates processing, so every change reaches the effect at once.
// Tests and tools drive the effect through it. Edits reported by the editor are
// recorded in order.
class HeadlessHost : public HostSeam {
 public:
  struct Edit {
    enum Kind { kBegin, kPerform, kEnd };
    Kind kind;
    int index;
    double normalized;  // for kPerform
  };

  explicit HeadlessHost(std::unique_ptr<IPlugBase> plug);
  ~HeadlessHost() override;

  IPlugBase& Plug() { return *plug_; }
  // The effect, for tests and tools that need its own operations.
  template <typename Effect>
  Effect* As() { return dynamic_cast<Effect*>(plug_.get()); }

  // Stores the rate and calls Reset, under the plug-in's lock.
  void SetSampleRate(double rate);
  // Sizes the scratch arrays for blocks of up to `frames` and calls Reset.
  void SetBlockSize(int frames);
  // Runs one block through the 64-bit entry.
  void Process(double** inputs, double** outputs, int frames);
  // Convenience for the effect's one input and two outputs.
  void Process(const double* input, double* output0, double* output1, int frames);

  const std::vector<Edit>& Edits() const { return edits_; }
  void ClearEdits() { edits_.clear(); }

  void BeginEdit(int parameter_index) override;
  void PerformEdit(int parameter_index, double normalized) override;
  void EndEdit(int parameter_index) override;

 private:
  std::unique_ptr<IPlugBase> plug_;
  std::vector<Edit> edits_;
};

}  // namespace plug
