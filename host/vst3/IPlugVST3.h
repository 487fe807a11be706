#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "framework/plug/HostCallWatch.h"
#include "framework/plug/HostSeam.h"
#include "framework/plug/IPlugBase.h"
#include "host/vst3/Vst3Abi.h"

namespace plug {

// The VST3 face of one plug-in of the module: a single object that is the audio
// component, the audio processor, the edit controller and the unit information at
// once. It owns one IPlugBase from CreatePlug(description) and publishes what that
// description says: its buses (a bus of one channel mono, of two stereo; main
// buses first, then auxiliary ones), its parameters by their stable IDs, its
// presets, and its state in the description's layout. It reports editor edits to
// the host's component handler. Every entry catches whatever the core throws and reports it, and the
// host's misuse it detects, to the diagnostics sink (framework/plug/Diagnostics.h).
// Threads: process (audio thread) holds the core's processing lock for the block
// and applies the last point of each parameter queue before the core's block
// start; setupProcessing and setActive are setup calls (processing lock inside the
// core); the controller's state, program names and initialize hold the state lock;
// parameter reads, conversions and set-normalised take no lock; the view is the
// interface thread's and takes none.
class IPlugVST3 final : public vst3::IComponent,
                        public vst3::IAudioProcessor,
                        public vst3::IEditController,
                        public vst3::IUnitInfo,
                        public HostSeam {
 public:
  // Count 1: the creator holds the first reference. `description` is one of
  // plug::ModulePlugins(). Throws when the effect cannot be built (the factory catches).
  explicit IPlugVST3(const PluginDescription& description);
  IPlugVST3(const IPlugVST3&) = delete;
  IPlugVST3& operator=(const IPlugVST3&) = delete;

  IPlugBase& Plug() { return *plug_; }

  // ---- FUnknown (one count for every interface) ----
  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 BRINDLE_VST3_API addRef() override;
  vst3::uint32 BRINDLE_VST3_API release() override;

  // ---- IPluginBase (shared by component and controller) ----
  vst3::tresult BRINDLE_VST3_API initialize(vst3::FUnknown* context) override;
  vst3::tresult BRINDLE_VST3_API terminate() override;

  // ---- IComponent ----
  vst3::tresult BRINDLE_VST3_API getControllerClassId(vst3::TUID classId) override;
  vst3::tresult BRINDLE_VST3_API setIoMode(vst3::IoMode mode) override;
  vst3::int32 BRINDLE_VST3_API getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
  vst3::tresult BRINDLE_VST3_API getBusInfo(vst3::MediaType type, vst3::BusDirection dir,
                                            vst3::int32 index, vst3::BusInfo* bus) override;
  vst3::tresult BRINDLE_VST3_API getRoutingInfo(vst3::RoutingInfo* inInfo,
                                                vst3::RoutingInfo* outInfo) override;
  vst3::tresult BRINDLE_VST3_API activateBus(vst3::MediaType type, vst3::BusDirection dir,
                                             vst3::int32 index, vst3::TBool state) override;
  vst3::tresult BRINDLE_VST3_API setActive(vst3::TBool state) override;
  vst3::tresult BRINDLE_VST3_API setState(vst3::IBStream* state) override;
  vst3::tresult BRINDLE_VST3_API getState(vst3::IBStream* state) override;

  // ---- IAudioProcessor ----
  vst3::tresult BRINDLE_VST3_API setBusArrangements(vst3::SpeakerArrangement* inputs,
                                                    vst3::int32 numIns,
                                                    vst3::SpeakerArrangement* outputs,
                                                    vst3::int32 numOuts) override;
  vst3::tresult BRINDLE_VST3_API getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                                   vst3::SpeakerArrangement* arr) override;
  vst3::tresult BRINDLE_VST3_API canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 BRINDLE_VST3_API getLatencySamples() override;
  vst3::tresult BRINDLE_VST3_API setupProcessing(vst3::ProcessSetup* setup) override;
  vst3::tresult BRINDLE_VST3_API setProcessing(vst3::TBool state) override;
  vst3::tresult BRINDLE_VST3_API process(vst3::ProcessData* data) override;
  vst3::uint32 BRINDLE_VST3_API getTailSamples() override;

  // ---- IEditController ----
  vst3::tresult BRINDLE_VST3_API setComponentState(vst3::IBStream* state) override;
  vst3::tresult BRINDLE_VST3_API setControllerState(vst3::IBStream* state) override;
  vst3::tresult BRINDLE_VST3_API getControllerState(vst3::IBStream* state) override;
  vst3::int32 BRINDLE_VST3_API getParameterCount() override;
  vst3::tresult BRINDLE_VST3_API getParameterInfo(vst3::int32 paramIndex,
                                                  vst3::ParameterInfo* info) override;
  vst3::tresult BRINDLE_VST3_API getParamStringByValue(vst3::ParamID id,
                                                       vst3::ParamValue valueNormalized,
                                                       vst3::TChar* string) override;
  vst3::tresult BRINDLE_VST3_API getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                                       vst3::ParamValue* valueNormalized) override;
  vst3::ParamValue BRINDLE_VST3_API normalizedParamToPlain(vst3::ParamID id,
                                                           vst3::ParamValue valueNormalized) override;
  vst3::ParamValue BRINDLE_VST3_API plainParamToNormalized(vst3::ParamID id,
                                                           vst3::ParamValue plainValue) override;
  vst3::ParamValue BRINDLE_VST3_API getParamNormalized(vst3::ParamID id) override;
  vst3::tresult BRINDLE_VST3_API setParamNormalized(vst3::ParamID id,
                                                    vst3::ParamValue value) override;
  vst3::tresult BRINDLE_VST3_API setComponentHandler(vst3::IComponentHandler* handler) override;
  vst3::IPlugView* BRINDLE_VST3_API createView(vst3::FIDString name) override;

  // ---- IUnitInfo ----
  vst3::int32 BRINDLE_VST3_API getUnitCount() override;
  vst3::tresult BRINDLE_VST3_API getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo* info) override;
  vst3::int32 BRINDLE_VST3_API getProgramListCount() override;
  vst3::tresult BRINDLE_VST3_API getProgramListInfo(vst3::int32 listIndex,
                                                    vst3::ProgramListInfo* info) override;
  vst3::tresult BRINDLE_VST3_API getProgramName(vst3::ProgramListID listId,
                                                vst3::int32 programIndex,
                                                vst3::TChar* name) override;
  vst3::tresult BRINDLE_VST3_API getProgramInfo(vst3::ProgramListID listId,
                                                vst3::int32 programIndex,
                                                vst3::CString attributeId,
                                                vst3::TChar* attributeValue) override;
  vst3::tresult BRINDLE_VST3_API hasProgramPitchNames(vst3::ProgramListID listId,
                                                      vst3::int32 programIndex) override;
  vst3::tresult BRINDLE_VST3_API getProgramPitchName(vst3::ProgramListID listId,
                                                     vst3::int32 programIndex,
                                                     vst3::int16 midiPitch,
                                                     vst3::TChar* name) override;
  vst3::UnitID BRINDLE_VST3_API getSelectedUnit() override;
  vst3::tresult BRINDLE_VST3_API selectUnit(vst3::UnitID unitId) override;
  vst3::tresult BRINDLE_VST3_API getUnitByBus(vst3::MediaType type, vst3::BusDirection dir,
                                              vst3::int32 busIndex, vst3::int32 channel,
                                              vst3::UnitID* unitId) override;
  vst3::tresult BRINDLE_VST3_API setUnitProgramData(vst3::int32 listOrUnitId,
                                                    vst3::int32 programIndex,
                                                    vst3::IBStream* data) override;

  // ---- HostSeam: edits made in the editor go to the component handler ----
  void BeginEdit(int parameter_index) override;
  void PerformEdit(int parameter_index, double normalized) override;
  void EndEdit(int parameter_index) override;

  // The context handed to initialize (borrowed; null outside initialize..terminate).
  vst3::FUnknown* HostContext() const { return host_context_; }

 private:
  ~IPlugVST3() override;

  // One audio bus of the description: its channels are the core's channels
  // first_channel .. first_channel + channels - 1 of its direction.
  struct AudioBus {
    const char* name = "";
    vst3::BusType type = vst3::kMain;
    int first_channel = 0;
    int channels = 0;
    vst3::SpeakerArrangement arrangement = 0;
    vst3::uint32 flags = 0;
  };
  struct BusList {
    std::unique_ptr<AudioBus[]> buses;
    int count = 0;
  };

  static BusList BusesOf(Table<BusDescription> buses);
  const BusList& BusesIn(vst3::BusDirection dir) const { return dir == vst3::kInput ? inputs_ : outputs_; }
  const AudioBus* BusFor(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index) const;
  // Audio thread, under the plug's lock. True when a change selected a preset.
  bool ApplyParameterChanges(vst3::IParameterChanges* changes);
  bool ApplyParameterChange(vst3::ParamID id, double normalized);
  // Audio thread: every effect parameter's value, as one point at offset 0.
  void ReportEffectParameters(vst3::IParameterChanges* changes);
  // Audio thread: the host's channels of `buses` in the core's flattened order
  // (bus by bus, left then right); null where the host passes none.
  template <typename Sample>
  static void GatherChannels(const BusList& buses, vst3::AudioBusBuffers* host, vst3::int32 count,
                             Sample** channels);
  template <typename Sample>
  void ProcessThroughEffect(vst3::ProcessData& data);
  // Audio thread, under the processing lock: which channels the host's buses provide.
  template <typename Sample>
  void MarkConnected(Sample* const* in, int inputs, Sample* const* out, int outputs);
  void ReleaseHostObjects();
  // setParamNormalized of the Preset parameter: applies the preset it names and
  // tells the component handler of every value that changed.
  vst3::tresult SelectPresetFromController(vst3::ParamValue value);
  // UI thread. The state the component and the controller share, in the
  // description's layout: for the parameter block the effect's parameter block,
  // then the bypass flag as a little-endian int32 (68 bytes for the eight); for
  // the parameter codec one codec state with the parameters and the bypass switch.
  // Reading refuses (kResultFalse, nothing changed) a state holding a value that
  // is not a finite number, so that the host keeps the values it stored.
  vst3::tresult WriteState(vst3::IBStream* state);
  vst3::tresult ReadState(vst3::IBStream* state);
  vst3::tresult ReadParameterBlock(vst3::IBStream* state);
  vst3::tresult ReadCodecState(vst3::IBStream* state);

  std::atomic<vst3::uint32> references_{1};
  std::unique_ptr<IPlugBase> plug_;
  int initialize_count_ = 0;
  // The order of the host's setup and processing calls, for the diagnostics.
  HostCallWatch watch_;
  vst3::FUnknown* host_context_ = nullptr;         // one reference held
  vst3::IComponentHandler* handler_ = nullptr;     // one reference held
  std::string host_name_;
  BusList inputs_;
  BusList outputs_;
};

}  // namespace plug
