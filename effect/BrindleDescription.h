#pragma once

#include "BrindleVersion.h"
#include "effect/BrindleMeters.h"
#include "effect/BrindleParameters.h"
#include "framework/plug/PluginDescription.h"

// The plug-ins of the Brindle family as hosts see them: names, identities in
// every format, buses, parameters, meters and factory presets. Every module, the
// command-line tool and the test hosts read them from here.
namespace brindle_description {

using plug::BusDescription;
using plug::BusRole;
using plug::ChannelDescription;
using plug::PresetDescription;
using plug::PresetValue;

inline constexpr const char* kManufacturer = "Dunmarsh";
inline constexpr std::int32_t kManufacturerId = plug::FourCharCode('D', 'n', 's', 'h');
inline constexpr const char* kVendorUrl = "https://dunmarsh.example/brindle";
inline constexpr const char* kVendorEmail = "brindle@dunmarsh.example";
inline constexpr const char* kSubcategories = "Fx|Dynamics";
// The first two words of every VST3 class ID; the manufacturer and unique IDs follow.
inline constexpr std::uint32_t kClassIdWord1 = 0xF2AEE70D;
inline constexpr std::uint32_t kClassIdWord2 = 0x00DE4F4E;

inline constexpr const char* kMonoFeatures[] = {"audio-effect", "transient-shaper", "mono"};
inline constexpr const char* kStereoFeatures[] = {"audio-effect", "transient-shaper", "stereo"};

// ---- Buses ----
inline constexpr ChannelDescription kMonoIn[] = {{"In", "in"}};
inline constexpr ChannelDescription kStereoIn[] = {{"In Left", "in_l"}, {"In Right", "in_r"}};
inline constexpr ChannelDescription kMonoSplit[] = {{"Transient", "out_transient"},
                                                    {"Sustain", "out_sustain"}};
inline constexpr ChannelDescription kStereoTransient[] = {{"Transient Left", "out_transient_l"},
                                                          {"Transient Right", "out_transient_r"}};
inline constexpr ChannelDescription kStereoSustain[] = {{"Sustain Left", "out_sustain_l"},
                                                        {"Sustain Right", "out_sustain_r"}};
inline constexpr ChannelDescription kMonoOut[] = {{"Out", "out"}};
inline constexpr ChannelDescription kStereoOut[] = {{"Out Left", "out_l"}, {"Out Right", "out_r"}};

inline constexpr BusDescription kMonoInput[] = {{"Input", kMonoIn, BusRole::kMain}};
inline constexpr BusDescription kStereoInput[] = {{"Input", kStereoIn, BusRole::kMain}};
// The mono splitter's two parts leave on one bus: hosts have stored it so.
inline constexpr BusDescription kMonoSplitOutputs[] = {
    {"Transient, Sustain", kMonoSplit, BusRole::kMain, /*discrete=*/true}};
inline constexpr BusDescription kStereoSplitOutputs[] = {
    {"Transient", kStereoTransient, BusRole::kMain}, {"Sustain", kStereoSustain, BusRole::kAuxiliary}};
inline constexpr BusDescription kMonoOutput[] = {{"Output", kMonoOut, BusRole::kMain}};
inline constexpr BusDescription kStereoOutput[] = {{"Output", kStereoOut, BusRole::kMain}};

// ---- Factory presets ----
inline constexpr PresetValue kSplitterDefaults[] = {
    {0, 10.0}, {1, 10.0}, {2, 10.0}, {3, 10.0}, {4, 100.0}, {5, -30.0}, {6, 2.0}, {7, -2.0}};
inline constexpr PresetDescription kBrindlePresets[] = {{"Serial Shaper", kSplitterDefaults},
                                                        {"Parallel Shaper", kSplitterDefaults}};

inline constexpr PresetValue kUnlinked[] = {{kLinkId, 0.0}};
inline constexpr PresetDescription kStereoPresets[] = {{"Linked", {}}, {"Independent Channels", kUnlinked}};

// The first preset is the neutral one: a host that selects preset 0 when it
// makes an instance must not change the sound. The others share one split, tuned
// on recorded drum loops (bench/presets, docs/shaper-presets.md): a fast detector
// (Attack 2 ms at 1 %, Release 5 ms, Power 20 ms, Slope 4) so that the transient
// part is a hit's first milliseconds, and a Threshold low enough that soft velocity
// layers (peaks near -22 dBFS) have one too; then each sets one gain.
#define BRINDLE_DRUM_SPLIT                                                                        \
  {kThreshold, -54.0}, {kAttack, 2.0}, {kAttackRatio, 1.0}, {kRelease, 5.0}, {kPower, 20.0}, \
      {kSlope, 4.0}
inline constexpr PresetValue kMoreAttack[] = {BRINDLE_DRUM_SPLIT, {kTransientGainId, 6.0}};
inline constexpr PresetValue kSofterAttack[] = {BRINDLE_DRUM_SPLIT, {kTransientGainId, -6.0}};
inline constexpr PresetValue kMoreBody[] = {BRINDLE_DRUM_SPLIT, {kSustainGainId, 4.0}};
inline constexpr PresetValue kTighter[] = {BRINDLE_DRUM_SPLIT, {kSustainGainId, -8.0}};
#undef BRINDLE_DRUM_SPLIT
inline constexpr PresetDescription kShaperPresets[] = {{"Neutral", {}},
                                                       {"More Attack", kMoreAttack},
                                                       {"Softer Attack", kSofterAttack},
                                                       {"More Body", kMoreBody},
                                                       {"Tighter", kTighter}};

// The facts every plug-in of the family shares; the rest is each one's own. The
// VST2 unique ID is 'yvp' and the plug-in's digit, which also ends its VST3 class ID.
constexpr plug::PluginDescription Describe(const char* name, const char* summary, char digit,
                                           const char* lv2_uri, const char* clap_id,
                                           plug::Table<const char*> clap_features,
                                           plug::Table<BusDescription> inputs,
                                           plug::Table<BusDescription> outputs,
                                           plug::Table<plug::ParameterDescription> parameters,
                                           plug::Table<PresetDescription> presets,
                                           plug::StateLayout state_layout, bool has_editor,
                                           plug::Table<plug::MeterDescription> meters) {
  const std::int32_t unique_id = plug::FourCharCode('y', 'v', 'p', digit);
  return plug::PluginDescription{
      name,
      "",
      kManufacturer,
      summary,
      kVendorUrl,
      kVendorEmail,
      BRINDLE_VERSION_CODE,
      unique_id,
      kManufacturerId,
      {{kClassIdWord1, kClassIdWord2, static_cast<std::uint32_t>(kManufacturerId),
        static_cast<std::uint32_t>(unique_id)},
       kSubcategories,
       lv2_uri,
       clap_id,
       clap_features},
      inputs,
      outputs,
      parameters,
      presets,
      state_layout,
      0,      // latency
      false,  // receives MIDI
      // VST2 hosts store a chunk only when told to: the codec's plug-ins want theirs stored.
      state_layout == plug::StateLayout::kParameterCodec,
      false,  // instrument
      has_editor,
      0,  // empty preset slots
      meters,
  };
}

}  // namespace brindle_description

// The mono splitter: one input, the transient and the sustained part out.
inline constexpr plug::PluginDescription kBrindleDescription = brindle_description::Describe(
    "Brindle", "Splits a mono signal into its transient and sustained parts", '0',
    "urn:dunmarsh:brindle", "com.dunmarsh.brindle", brindle_description::kMonoFeatures,
    brindle_description::kMonoInput, brindle_description::kMonoSplitOutputs, kBrindleParameters,
    brindle_description::kBrindlePresets, plug::StateLayout::kParameterBlock, true,
    brindle_meters::kSplitterMeters);

// The stereo splitter: both channels in, the transient parts on the main bus,
// the sustained parts on the second; one linked detector.
inline constexpr plug::PluginDescription kBrindleStereoDescription = brindle_description::Describe(
    "Brindle Stereo",
    "Splits a stereo signal into its transient and sustained parts with one linked detector", '1',
    "urn:dunmarsh:brindle-stereo", "com.dunmarsh.brindle-stereo",
    brindle_description::kStereoFeatures, brindle_description::kStereoInput,
    brindle_description::kStereoSplitOutputs, kBrindleStereoParameters,
    brindle_description::kStereoPresets, plug::StateLayout::kParameterCodec, true,
    brindle_meters::kStereoSplitterMeters);

// The shapers: the split's two parts weighted and added again, in place.
inline constexpr plug::PluginDescription kBrindleShaperDescription = brindle_description::Describe(
    "Brindle Shaper",
    "Shapes the attack and the body of a mono signal by its transient and sustained parts", '2',
    "urn:dunmarsh:brindle-shaper", "com.dunmarsh.brindle-shaper", brindle_description::kMonoFeatures,
    brindle_description::kMonoInput, brindle_description::kMonoOutput, kBrindleShaperParameters,
    brindle_description::kShaperPresets, plug::StateLayout::kParameterCodec, true,
    brindle_meters::kShaperMeters);

inline constexpr plug::PluginDescription kBrindleShaperStereoDescription =
    brindle_description::Describe(
        "Brindle Shaper Stereo",
        "Shapes the attack and the body of a stereo signal with one linked detector", '3',
        "urn:dunmarsh:brindle-shaper-stereo", "com.dunmarsh.brindle-shaper-stereo",
        brindle_description::kStereoFeatures, brindle_description::kStereoInput,
        brindle_description::kStereoOutput, kBrindleShaperStereoParameters,
        brindle_description::kShaperPresets, plug::StateLayout::kParameterCodec, true,
        brindle_meters::kStereoShaperMeters);
