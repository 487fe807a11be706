#pragma once

#include "framework/plug/IPlugBase.h"
#include "host/vst3/Vst3Abi.h"

namespace vst3params {

// IDs of the two parameters the VST3 module adds; the effect's own parameters
// are published with the stable IDs of their description.
constexpr vst3::ParamID kPresetId = 0x70727374;  // 'prst'
constexpr vst3::ParamID kBypassId = 0x62706173;  // 'bpas'
constexpr vst3::ProgramListID kFactoryPresetListId = 0x70727374;

// The factory presets form one program list, named by the root unit and
// selected through the Preset parameter; none when the effect has no presets.
int ProgramListCount(const plug::IPlugBase& plug);
vst3::ProgramListID RootUnitProgramList(const plug::IPlugBase& plug);

// The published list: "Preset" (when the effect has presets), "Bypass" (when it
// is not an instrument), then the effect's parameters in index order.
int PublishedCount(const plug::IPlugBase& plug);

// Fills `info` for the parameter at `position`; false outside the list.
bool Describe(plug::IPlugBase& plug, int position, vst3::ParameterInfo* info);

// The effect parameter index an ID names, or -1. Any thread; takes no lock.
int EffectIndex(const plug::IPlugBase& plug, vst3::ParamID id);
// The ID the effect parameter at `index` is published with.
vst3::ParamID EffectId(const plug::IPlugBase& plug, int index);

// Whether the effect parameter at `index` is a choice: published as a list,
// its steps the whole values of its range.
bool IsList(const plug::IPlugBase& plug, int index);

// The controller's copy of a value (setParamNormalized): stored clamped into
// [0, 1], the effect not told of it; the live value rounded to single precision
// leaves it as it is (SinglePrecisionEcho.h). False for an index out of range or
// a value that is not a number. Any thread; takes no lock.
bool StoreValueOnly(plug::IPlugBase& plug, int index, double normalized);

// The preset a Preset value selects, as for any list parameter of `count`
// entries: min(trunc(n * count), count - 1); -1 for no value or no presets.
int PresetForValue(const plug::IPlugBase& plug, double normalized);

}  // namespace vst3params
