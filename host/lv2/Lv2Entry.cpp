// The DSP binary's one export, lv2_descriptor: one descriptor per plug-in of
// the module, in the module's order, each with the plug-in's URI; and the
// descriptors' functions: argument checks, the host's call order for the
// diagnostics, and the exception barrier around Lv2Plugin.

#include <lv2/core/lv2.h>

#include <limits>
#include <vector>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/EntryBarrier.h"
#include "framework/plug/ModuleContents.h"
#include "framework/plug/SampleRateRange.h"
#include "host/lv2/Lv2BlockLength.h"
#include "host/lv2/Lv2ControlValues.h"
#include "host/lv2/Lv2Plugin.h"

namespace {

lv2::Lv2Plugin* AsPlugin(LV2_Handle handle) { return static_cast<lv2::Lv2Plugin*>(handle); }

// Instantiation thread. No features are required; of those offered, the options
// (read through the URID map) size the buffers for the host's announced block
// length, and the rest are ignored. The descriptor's URI names the plug-in.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features) {
  constexpr const char* kWhere = "LV2 instantiate";
  const plug::PluginDescription* plugin =
      descriptor != nullptr ? plug::PluginByLv2Uri(descriptor->URI) : nullptr;
  if (plugin == nullptr) {
    return plug::diagnostics::Misuse<LV2_Handle>(nullptr, kWhere,
                                                 "not one of the module's descriptors");
  }
  if (!plug::AcceptedSampleRate(rate)) {
    return plug::diagnostics::Misuse<LV2_Handle>(nullptr, kWhere,
                                                 "sample rate outside 1 .. 2147483647");
  }
  return plug::Barrier(kWhere, LV2_Handle{nullptr},
                       [&]() -> LV2_Handle {
    return new lv2::Lv2Plugin(*plugin, rate, lv2::PieceFramesFromFeatures(features));
  });
}

// Audio thread.
void ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
  if (handle == nullptr) {
    plug::diagnostics::ReportMisuseFromAudioThread("LV2 connect_port", "no instance");
    return;
  }
  if (!AsPlugin(handle)->ConnectPort(port, data))
    plug::diagnostics::ReportMisuseFromAudioThread("LV2 connect_port", "no such port");
}

// Instantiation thread; writes out what run and connect_port reported.
void Activate(LV2_Handle handle) {
  plug::diagnostics::Flush();
  if (handle == nullptr) {
    plug::diagnostics::ReportMisuse("LV2 activate", "no instance");
    return;
  }
  AsPlugin(handle)->Watch().Activation("LV2 activate", true);
  plug::Barrier("LV2 activate", [&] { AsPlugin(handle)->Activate(); });
}

// Audio thread.
void Run(LV2_Handle handle, uint32_t frames) {
  if (handle == nullptr) {
    plug::diagnostics::ReportMisuseFromAudioThread("LV2 run", "no instance");
    return;
  }
  lv2::Lv2Plugin* plugin = AsPlugin(handle);
  plug::HostCallWatch::Processing scope(plugin->Watch(), "LV2 run");
  plug::AudioBarrierVoid("LV2 run", [&] { plugin->Run(frames); }, [&] { plugin->Silence(frames); });
}

// Instantiation thread: processing off; the next activate restarts the effect.
void Deactivate(LV2_Handle handle) {
  plug::diagnostics::Flush();
  if (handle == nullptr) {
    plug::diagnostics::ReportMisuse("LV2 deactivate", "no instance");
    return;
  }
  AsPlugin(handle)->Watch().Activation("LV2 deactivate", false);
  plug::Barrier("LV2 deactivate", [&] { AsPlugin(handle)->Deactivate(); });
}

// Instantiation thread.
void Cleanup(LV2_Handle handle) {
  plug::diagnostics::Flush();
  plug::Barrier("LV2 cleanup", [&] { delete AsPlugin(handle); });
}

// Any thread (the module's UI): what the instance runs with, lock-free.
float ControlValue(LV2_Handle handle, uint32_t port) {
  if (handle == nullptr) return std::numeric_limits<float>::quiet_NaN();
  return AsPlugin(handle)->ControlValue(port);
}

const lv2::Lv2ControlValues kControlValues = {ControlValue};

// Any thread (a host's discovery, or its data-access for the module's UI): the
// control values for the module's UI under each plug-in's URI for them.
const void* ExtensionData(const char* uri) {
  if (uri == nullptr) return nullptr;
  return plug::Barrier("LV2 extension_data", static_cast<const void*>(nullptr), [&]() -> const void* {
    for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
      if (lv2::ControlValuesUri(*plugin) == uri) return &kControlValues;
    }
    return nullptr;
  });
}

// One per plug-in, made on the first call; the URIs are the descriptions' own.
const std::vector<LV2_Descriptor>& Descriptors() {
  static const std::vector<LV2_Descriptor> descriptors = [] {
    std::vector<LV2_Descriptor> made;
    for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
      made.push_back({plugin->identity.lv2_uri, Instantiate, ConnectPort, Activate, Run, Deactivate,
                      Cleanup, ExtensionData});
    }
    return made;
  }();
  return descriptors;
}

}  // namespace

// Discovery thread (hosts may ask from several threads; the list is made once).
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return plug::Barrier("LV2 lv2_descriptor", static_cast<const LV2_Descriptor*>(nullptr),
                       [&]() -> const LV2_Descriptor* {
                         const std::vector<LV2_Descriptor>& descriptors = Descriptors();
                         return index < descriptors.size() ? &descriptors[index] : nullptr;
                       });
}
