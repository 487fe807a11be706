#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/plug/PluginDescription.h"

namespace plug {
class IPlugBase;
class HostSeam;
}  // namespace plug

namespace lv2 {

// Everything the LV2 module asks of the framework core, in one place: the DSP
// binary, the UI binary and the description generator all go through it, so
// the module speaks to the core through these few calls only. It runs any
// plug-in of the module: what it is comes from its description.
class Lv2Core {
 public:
  struct Preset {
    std::string name;
    std::vector<double> values;  // plain, one per parameter in index order
  };

  // Instantiation thread. Runs `plug` (a plug-in of plug::ModulePlugins(): without
  // its editor for the DSP binary and the generator, with it for the UI binary)
  // at `rate` for pieces of up to `max_piece` frames (longer blocks are processed
  // in pieces). Throws when there is no effect.
  Lv2Core(std::unique_ptr<plug::IPlugBase> plug, double rate, int max_piece);
  ~Lv2Core();
  Lv2Core(const Lv2Core&) = delete;
  Lv2Core& operator=(const Lv2Core&) = delete;

  // ---- Description (any thread, no instance running) ----
  const plug::PluginDescription& Description() const;
  int ParameterCount() const;
  int PresetCount() const;
  // Selects the preset on this core and reads its values back.
  Preset PresetInfo(int index);

  // ---- Processing side ----
  // A plain value into the parameter: clamped into its range; a value that is
  // not a number is ignored. Updates an open editor's control without telling
  // the host. Any thread: from run on the audio thread the effect hears of it at
  // the start of the next Process, from port_event on the UI thread at once.
  void SetPlain(int index, double plain);
  double Plain(int index) const;  // any thread, lock-free
  // Instantiation thread, processing off: restarts the effect's histories and
  // waits for work it does in the background (the gain curve), so that the next
  // block uses the values set; then processing counts as on.
  void Start();
  // Instantiation thread: processing off.
  void Stop();
  // Audio thread (the free-wheeling port, read every run): offline processing on or off.
  void SetOfflineProcessing(bool offline);
  // Audio thread. One pointer per channel of the description, inputs and outputs
  // in the buses' order; an input may be the same buffer as any output (every
  // input is read before an output is written); a null pointer counts as
  // unconnected.
  void Process(const float* const* inputs, float* const* outputs, int frames);
  // Audio thread, after Process: the meters' latest values (the description's
  // count of them).
  void ReadMeters(double* values, int count);

  // ---- Editor (UI thread) ----
  // Edits made in the editor go to `seam`, which must outlive the editor's use.
  void SetHostSeam(plug::HostSeam* seam);
  bool HasEditor() const;
  int EditorWidth() const;
  int EditorHeight() const;
  bool OpenEditor(unsigned long parent_window);
  void CloseEditor();
  bool EditorOpen() const;
  void EditorIdle();
  // The DSP instance's meters as the host reports them to the UI, `frames` samples
  // after the previous report: for the editor's display.
  void ShowMeters(const double* values, int count, int frames);

 private:
  std::unique_ptr<plug::IPlugBase> plug_;
};

}  // namespace lv2
