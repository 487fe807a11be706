/*
 * Maps between the parameter list a host sees and the effect's own parameters. Up to two added
 * entries, Preset and Bypass, come before the effect's parameters, and the same two predicates
 * decide on them in PublishedCount and Describe, which keeps count and positions in step.
 * Positions are used only for listing; values are addressed by ID or effect index.
 */
#include "host/vst3/Vst3Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/plug/SinglePrecisionEcho.h"
#include "host/vst3/Vst3Text.h"

namespace vst3params {

namespace {

bool HasPresetParameter(const plug::IPlugBase& plug) { return plug.PresetCount() > 0; }
bool HasBypassParameter(const plug::IPlugBase& plug) { return !plug.Description().instrument; }

// Zeroing first leaves the texts that are not set, such as the units of Preset and Bypass, empty
// and terminated.
void Clear(vst3::ParameterInfo* info) { std::memset(info, 0, sizeof *info); }

}  // namespace

int ProgramListCount(const plug::IPlugBase& plug) { return HasPresetParameter(plug) ? 1 : 0; }

vst3::ProgramListID RootUnitProgramList(const plug::IPlugBase& plug) {
  return HasPresetParameter(plug) ? kFactoryPresetListId : vst3::kNoProgramListId;
}

int PublishedCount(const plug::IPlugBase& plug) {
  return (HasPresetParameter(plug) ? 1 : 0) + (HasBypassParameter(plug) ? 1 : 0) +
         plug.ParameterCount();
}

bool Describe(plug::IPlugBase& plug, int position, vst3::ParameterInfo* info) {
  if (info == nullptr || position < 0) return false;
  if (HasPresetParameter(plug)) {
    if (position == 0) {
      Clear(info);
      info->id = kPresetId;
      vst3text::CopyWide("Preset", info->title, vst3::kString128Units);
      // A list of N entries has N - 1 steps: hosts put entry i at i / (N - 1).
      info->stepCount = plug.PresetCount() - 1;
      info->defaultNormalizedValue = 0.0;
      info->unitId = vst3::kRootUnitId;
      info->flags = vst3::kIsProgramChange;
      return true;
    }
    // Each added entry that is present takes one off, so what remains is the effect's own index.
    // For an effect with presets and a bypass, position 3 becomes 2 here, then 1 below: the second
    // parameter.
    --position;
  }
  if (HasBypassParameter(plug)) {
    if (position == 0) {
      Clear(info);
      info->id = kBypassId;
      vst3text::CopyWide("Bypass", info->title, vst3::kString128Units);
      info->stepCount = 1;
      info->defaultNormalizedValue = 0.0;
      info->unitId = vst3::kRootUnitId;
      info->flags = vst3::kCanAutomate | vst3::kIsList | vst3::kIsBypass;
      return true;
    }
    --position;
  }
  const plug::PlugParameter* parameter = plug.ParameterAt(position);
  if (parameter == nullptr) return false;
  Clear(info);
  info->id = EffectId(plug, position);
  vst3text::CopyWide(plug.ParameterName(position), info->title, vst3::kString128Units);
  vst3text::CopyWide(parameter->Label(), info->units, vst3::kString128Units);
  // For a choice from 0 to 3 the step count is 3, which gives four entries at 0, 1/3, 2/3 and 1.
  // Other parameters report 0, meaning continuous.
  const bool list = IsList(plug, position);
  // A list of N entries has N - 1 steps, entry i at i / (N - 1): the whole
  // values of the range, which the parameter's own mapping rounds to.
  info->stepCount =
      list ? static_cast<vst3::int32>(parameter->Maximum() - parameter->Minimum()) : 0;
  // The module's own normalised-to-plain mapping takes this back to the default.
  info->defaultNormalizedValue = parameter->DefaultNormalized();
  info->unitId = vst3::kRootUnitId;
  info->flags = vst3::kCanAutomate | (list ? vst3::kIsList : 0);
  return true;
}

int EffectIndex(const plug::IPlugBase& plug, vst3::ParamID id) {
  return plug::ParameterIndexOfId(plug.Description(), id);
}

vst3::ParamID EffectId(const plug::IPlugBase& plug, int index) {
  // The index is not checked here. It must be in range, as it is in Describe once ParameterAt has
  // returned a parameter.
  return plug.Description().parameters[index].id;
}

bool IsList(const plug::IPlugBase& plug, int index) {
  return index >= 0 && index < plug.Description().parameters.size() &&
         plug.Description().parameters[index].IsChoice();
}

int PresetForValue(const plug::IPlugBase& plug, double normalized) {
  const int count = plug.PresetCount();
  // NaN has to be caught before the clamp, which would let it through to an undefined conversion
  // to int.
  if (std::isnan(normalized) || count <= 0) return -1;
  // With 5 presets, entry 1 arrives as 0.25, and 0.25 * 5 = 1.25 gives 1. The value 1.0 gives 5,
  // which the final min brings down to 4.
  normalized = std::clamp(normalized, 0.0, 1.0);
  // 1.0 is the last entry, not one past it.
  return std::min(static_cast<int>(std::trunc(normalized * count)), count - 1);
}

bool StoreValueOnly(plug::IPlugBase& plug, int index, double normalized) {
  plug::PlugParameter* parameter = plug.ParameterAt(index);
  if (parameter == nullptr) return false;
  // A host may hand back 0.1 as the nearest float, about 0.1000000015. Storing that would replace
  // the more precise value, so it counts as success without a write.
  if (!std::isnan(normalized) && plug::IsSinglePrecisionEcho(parameter->GetNormalized(), normalized))
    return true;
  return parameter->SetNormalized(normalized);
}

}  // namespace vst3params
