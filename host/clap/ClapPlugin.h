#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/plug/HostCallWatch.h"
#include "framework/plug/HostSeam.h"
#include "host/clap/ClapAbi.h"
#include "host/clap/ClapCore.h"
#include "host/clap/ClapEditReport.h"

namespace plug {

class ClapGui;

// One instance of one of the module's plug-ins as a CLAP host sees it: the
// plug-in record the host calls through, the effect behind it (through ClapCore),
// and the extensions params, audio-ports, state, latency and preset-load, with gui,
// timer-support and posix-fd-support for a plug-in with an editor. Ports,
// parameters and state follow the plug-in's description alone. Every entry
// checks its arguments, keeps to the thread and state rules written at the
// record's functions, and lets nothing thrown reach the host.
class ClapPlugin final : public HostSeam {
 public:
  // The bypass parameter's stable id ('bpas'), after the effect's own.
  static constexpr clap::Id kBypassId = 0x62706173;

  // Main thread, from the factory: an instance of `description`, which
  // `descriptor` names to the host. Calls nothing of the host. Throws when the
  // effect cannot be built.
  ClapPlugin(const clap::Host* host, const clap::PluginDescriptor* descriptor,
             const PluginDescription& description);
  ~ClapPlugin() override;
  ClapPlugin(const ClapPlugin&) = delete;
  ClapPlugin& operator=(const ClapPlugin&) = delete;

  const clap::Plugin* Record() const { return &record_; }
  // The instance behind a record the host passes back; null for anything else.
  static ClapPlugin* From(const clap::Plugin* plugin);

  // ---- Lifecycle (main thread unless noted) ----
  bool Init();
  bool Activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames);
  void Deactivate();
  bool StartProcessing();  // audio thread
  void StopProcessing();   // audio thread
  // Main thread (render.set): realtime or offline processing from now on; false
  // for a mode the interface does not have.
  bool SetRenderMode(std::int32_t mode);
  void Reset();            // audio thread
  std::int32_t Process(const clap::Process* process);  // audio thread
  const void* Extension(const char* id);  // any thread

  // ---- Parameters ----
  std::uint32_t ParamCount() const;
  bool ParamInfo(std::uint32_t index, clap::ParamInfo* info) const;
  bool ParamValue(clap::Id id, double* value) const;
  bool ValueToText(clap::Id id, double value, char* display, std::uint32_t size) const;
  bool TextToValue(clap::Id id, const char* display, double* value) const;
  // Audio thread while active, main thread otherwise; never during process.
  void Flush(const clap::InputEvents* in, const clap::OutputEvents* out);

  // ---- Audio ports ----
  std::uint32_t PortCount(bool is_input) const;
  bool PortInfo(std::uint32_t index, bool is_input, clap::AudioPortInfo* info) const;

  // ---- State (main thread) ----
  // StateLayout::kParameterBlock: the parameter block, then the bypass flag as a
  // little-endian int32 (0 or 1). kParameterCodec: one codec state holding the
  // parameters and the bypass switch.
  bool SaveState(const clap::OutputStream* stream);
  bool LoadState(const clap::InputStream* stream);

  // ---- Factory presets (main thread) ----
  // Loads the factory preset whose load key is `load_key` from the module's own
  // location (kind plug-in, no path): the host hears of the new values (params
  // rescan of values), of the changed project (state mark_dirty) and of the load
  // (preset-load loaded). Anything else is refused through the host's
  // preset-load on_error, changing nothing.
  bool LoadPreset(std::uint32_t location_kind, const char* location, const char* load_key);

  // ---- HostSeam: the editor's edits (main thread, under the core's lock) ----
  void BeginEdit(int parameter_index) override;
  void PerformEdit(int parameter_index, double normalized) override;
  void EndEdit(int parameter_index) override;

  ClapCore& Core() { return core_; }
  const clap::Host* Host() const { return host_; }
  ClapGui& Gui() { return *gui_; }

 private:
  // The host's buffers of one block as the core's channels: per channel the
  // host's samples in each size (null where the host passes none).
  struct HostChannels {
    std::vector<float*> in32, out32;
    std::vector<double*> in64, out64;
  };
  // A port's channels by bus; staging for inputs and outputs that travel in the
  // other sample size or share memory with an output. Sized when the instance
  // is made: the audio thread allocates nothing.
  template <typename Sample>
  struct Staging {
    std::vector<Sample*> inputs, outputs;  // what one call of the core sees
    std::vector<Sample> samples;           // kStageFrames per channel, inputs first
  };

  void ApplyEvent(const clap::EventHeader* event);
  void GatherChannels(const clap::Process& process);
  template <typename Sample>
  void RunPiece(std::uint32_t offset, std::uint32_t frames);
  template <typename Sample>
  Staging<Sample>& StagingFor();
  void FinishOutputs(const clap::Process& process);
  void RequestFlushIfIdle();
  bool LoadBlockState(const clap::InputStream* stream);
  bool LoadCodecState(const clap::InputStream* stream);
  void ReportPresetError(std::uint32_t location_kind, const char* location, const char* load_key,
                         const char* problem);

  clap::Plugin record_;
  const clap::Host* host_;
  ClapCore core_;
  ClapEditReport edits_;
  std::vector<clap::Id> ids_;  // the effect parameters' stable ids, by index
  HostChannels host_channels_;  // audio thread
  Staging<float> staging32_;    // audio thread
  Staging<double> staging64_;   // audio thread
  std::unique_ptr<ClapGui> gui_;
  const clap::HostParams* host_params_ = nullptr;
  const clap::HostState* host_state_ = nullptr;
  const clap::HostPresetLoad* host_preset_load_ = nullptr;
  bool initialised_ = false;
  std::atomic<bool> active_{false};
  std::atomic<bool> processing_{false};
  HostCallWatch watch_;
};

}  // namespace plug
