#pragma once

#include <cstdint>
#include <vector>

#include "framework/plug/HostCallWatch.h"
#include "framework/plug/PluginDescription.h"
#include "host/lv2/Lv2Core.h"
#include "host/lv2/Lv2PortLayout.h"

namespace lv2 {

// One LV2 instance of one plug-in of the module: the port pointers the host
// connects and the core they drive, laid out by Lv2PortLayout from the
// plug-in's description. The LV2 descriptor's functions (Lv2Entry.cpp) forward
// here; nothing here throws into the host.
//
// State: an LV2 plug-in's settings are its control ports' values. Hosts save
// them in sessions and presets by port symbol, which is the parameter's stored
// symbol, and write them back into the ports before activation; so every
// plug-in's state travels as its parameters do in the codec (by stable name,
// missing ones at their defaults), and the module offers no state extension.
class Lv2Plugin {
 public:
  // Instantiation thread. Runs `plugin` (one of plug::ModulePlugins()) without its
  // editor: the UI binary shows that. Its buffers hold `piece_frames` (from the
  // host's announced block length, Lv2BlockLength.h); longer blocks are processed
  // in pieces of that size, so any length works. Throws when the module cannot
  // make it.
  Lv2Plugin(const plug::PluginDescription& plugin, double rate, int piece_frames);

  // Audio thread (also before activation): stores the pointer only; false for
  // a port the plug-in does not have.
  bool ConnectPort(std::uint32_t port, void* data);
  // Instantiation thread: takes the control values connected so far, restarts the
  // effect's histories and finishes its background work, so the first block
  // already runs with the host's values; the connected meters show their floor.
  void Activate();
  // Instantiation thread.
  void Deactivate();
  // Audio thread: applies changed control values (clamped; a value that is not
  // finite keeps the last one), then processes. Reads each input sample before writing an output,
  // so an input may share a buffer with any output. Then the meters into the meter
  // ports the host connected (none connected: the effect is not asked to measure).
  // No allocation, no blocking.
  void Run(std::uint32_t frames);
  // Audio thread, after a failed run: zeros in every connected output.
  void Silence(std::uint32_t frames);
  // Any thread (the module's UI, through Lv2ControlValues): the value the effect
  // runs with for control port `port`; NaN for a port that is not a control.
  float ControlValue(std::uint32_t port) const;
  // The order of the host's calls, for the diagnostics.
  plug::HostCallWatch& Watch() { return watch_; }

 private:
  void ApplyControls();
  // The core's meter values into the connected meter ports (none connected: the
  // effect is not asked for them).
  void WriteMeters();

  const Lv2PortLayout layout_;
  Lv2Core core_;
  std::vector<const float*> controls_;
  std::vector<float> applied_;
  // The connected buffers by channel, and the same advanced through a long run.
  std::vector<const float*> inputs_;
  std::vector<float*> outputs_;
  std::vector<const float*> input_parts_;
  std::vector<float*> output_parts_;
  std::vector<float*> meters_;  // the connected meter ports, by meter
  const float* free_wheeling_ = nullptr;  // the host's free-wheeling port, if connected
  std::vector<double> meter_values_;
  plug::HostCallWatch watch_;
};

}  // namespace lv2
