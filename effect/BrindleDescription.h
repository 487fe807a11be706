#pragma once

#include "BrindleVersion.h"
#include "effect/BrindleParameters.h"
#include "framework/plug/PluginDescription.h"

// The plug-ins of the Brindle family as hosts see them: names, identities in
// every format, buses, parameters and factory presets. Every module, the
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
    {"Transient, Sustain", kMonoSplit, BusRole::kMain}};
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
// makes an instance must not change the sound.
inline constexpr PresetValue kMoreAttack[] = {{kTransientGainId, 6.0}};
inline constexpr PresetValue kSofterAttack[] = {{kTransientGainId, -6.0}};
inline constexpr PresetValue kMoreBody[] = {{kSustainGainId, 4.0}};
inline constexpr PresetValue kTighter[] = {{kSustainGainId, -8.0}};
inline constexpr PresetDescription kShaperPresets[] = {{"Neutral", {}},
                                                       {"More Attack", kMoreAttack},
                                                       {"Softer Attack", kSofterAttack},
                                                       {"More Body", kMoreBody},
                                                       {"Tighter", kTighter}};

}  // namespace brindle_description

// The mono splitter: one input, the transient and the sustained part out.
inline constexpr plug::PluginDescription kBrindleDescription{
    "Brindle",
    "",
    brindle_description::kManufacturer,
    "Splits a mono signal into its transient and sustained parts",
    brindle_description::kVendorUrl,
    brindle_description::kVendorEmail,
    BRINDLE_VERSION_CODE,
    plug::FourCharCode('y', 'v', 'p', '0'),
    brindle_description::kManufacturerId,
    {{brindle_description::kClassIdWord1, brindle_description::kClassIdWord2,
      static_cast<std::uint32_t>(brindle_description::kManufacturerId),
      static_cast<std::uint32_t>(plug::FourCharCode('y', 'v', 'p', '0'))},
     brindle_description::kSubcategories,
     "urn:dunmarsh:brindle",
     "com.dunmarsh.brindle",
     brindle_description::kMonoFeatures},
    brindle_description::kMonoInput,
    brindle_description::kMonoSplitOutputs,
    kBrindleParameters,
    brindle_description::kBrindlePresets,
    plug::StateLayout::kParameterBlock,
    0,      // latency
    false,  // receives MIDI
    false,  // saves state as chunks
    false,  // instrument
    true,   // has an editor
};

// The stereo splitter: both channels in, the transient parts on the main bus,
// the sustained parts on the second; one linked detector.
inline constexpr plug::PluginDescription kBrindleStereoDescription{
    "Brindle Stereo",
    "",
    brindle_description::kManufacturer,
    "Splits a stereo signal into its transient and sustained parts with one linked detector",
    brindle_description::kVendorUrl,
    brindle_description::kVendorEmail,
    BRINDLE_VERSION_CODE,
    plug::FourCharCode('y', 'v', 'p', '1'),
    brindle_description::kManufacturerId,
    {{brindle_description::kClassIdWord1, brindle_description::kClassIdWord2,
      static_cast<std::uint32_t>(brindle_description::kManufacturerId),
      static_cast<std::uint32_t>(plug::FourCharCode('y', 'v', 'p', '1'))},
     brindle_description::kSubcategories,
     "urn:dunmarsh:brindle-stereo",
     "com.dunmarsh.brindle-stereo",
     brindle_description::kStereoFeatures},
    brindle_description::kStereoInput,
    brindle_description::kStereoSplitOutputs,
    kBrindleStereoParameters,
    brindle_description::kStereoPresets,
    plug::StateLayout::kParameterCodec,
    0,      // latency
    false,  // receives MIDI
    true,   // saves state as chunks: VST2 hosts store the codec's chunks
    false,  // instrument
    false,  // has an editor
};

// The shaper: the split's two parts weighted and added again, in place.
inline constexpr plug::PluginDescription kBrindleShaperDescription{
    "Brindle Shaper",
    "",
    brindle_description::kManufacturer,
    "Shapes the attack and the body of a mono signal by its transient and sustained parts",
    brindle_description::kVendorUrl,
    brindle_description::kVendorEmail,
    BRINDLE_VERSION_CODE,
    plug::FourCharCode('y', 'v', 'p', '2'),
    brindle_description::kManufacturerId,
    {{brindle_description::kClassIdWord1, brindle_description::kClassIdWord2,
      static_cast<std::uint32_t>(brindle_description::kManufacturerId),
      static_cast<std::uint32_t>(plug::FourCharCode('y', 'v', 'p', '2'))},
     brindle_description::kSubcategories,
     "urn:dunmarsh:brindle-shaper",
     "com.dunmarsh.brindle-shaper",
     brindle_description::kMonoFeatures},
    brindle_description::kMonoInput,
    brindle_description::kMonoOutput,
    kBrindleShaperParameters,
    brindle_description::kShaperPresets,
    plug::StateLayout::kParameterCodec,
    0,      // latency
    false,  // receives MIDI
    true,   // saves state as chunks: VST2 hosts store the codec's chunks
    false,  // instrument
    false,  // has an editor
};

inline constexpr plug::PluginDescription kBrindleShaperStereoDescription{
    "Brindle Shaper Stereo",
    "",
    brindle_description::kManufacturer,
    "Shapes the attack and the body of a stereo signal with one linked detector",
    brindle_description::kVendorUrl,
    brindle_description::kVendorEmail,
    BRINDLE_VERSION_CODE,
    plug::FourCharCode('y', 'v', 'p', '3'),
    brindle_description::kManufacturerId,
    {{brindle_description::kClassIdWord1, brindle_description::kClassIdWord2,
      static_cast<std::uint32_t>(brindle_description::kManufacturerId),
      static_cast<std::uint32_t>(plug::FourCharCode('y', 'v', 'p', '3'))},
     brindle_description::kSubcategories,
     "urn:dunmarsh:brindle-shaper-stereo",
     "com.dunmarsh.brindle-shaper-stereo",
     brindle_description::kStereoFeatures},
    brindle_description::kStereoInput,
    brindle_description::kStereoOutput,
    kBrindleShaperStereoParameters,
    brindle_description::kShaperPresets,
    plug::StateLayout::kParameterCodec,
    0,      // latency
    false,  // receives MIDI
    true,   // saves state as chunks: VST2 hosts store the codec's chunks
    false,  // instrument
    false,  // has an editor
};
