// The preset-load extension: the host loads one of the factory presets the
// preset-discovery factory listed (ClapPresetDiscovery.h), by its load key.
#include "framework/plug/Diagnostics.h"
#include "host/clap/ClapFactoryPresets.h"
#include "host/clap/ClapPlugin.h"

namespace plug {

bool ClapPlugin::LoadPreset(std::uint32_t location_kind, const char* location, const char* load_key) {
  if (!clap_presets::IsModuleLocation(location_kind, location)) {
    ReportPresetError(location_kind, location, load_key,
                      "not a location of this plug-in: its presets are inside the module");
    return false;
  }
  const int index = clap_presets::PresetIndexOfKey(core_.Description(), load_key);
  if (index < 0) {
    ReportPresetError(location_kind, location, load_key, "no factory preset of this plug-in has that load key");
    return false;
  }
  if (!core_.LoadFactoryPreset(index)) {
    ReportPresetError(location_kind, location, load_key, "the preset could not be applied");
    return false;
  }
  // Every value may have changed: the host reads them all again.
  if (host_params_ != nullptr && host_params_->rescan != nullptr) {
    host_params_->rescan(host_, clap::param_rescan::kValues);
  }
  if (host_state_ != nullptr && host_state_->mark_dirty != nullptr) host_state_->mark_dirty(host_);
  if (host_preset_load_ != nullptr && host_preset_load_->loaded != nullptr) {
    host_preset_load_->loaded(host_, location_kind, location, load_key);
  }
  return true;
}

void ClapPlugin::ReportPresetError(std::uint32_t location_kind, const char* location,
                                   const char* load_key, const char* problem) {
  diagnostics::ReportMisuse("CLAP preset_load.from_location", problem);
  if (host_preset_load_ != nullptr && host_preset_load_->on_error != nullptr) {
    // No operating-system error lies behind any of these: 0.
    host_preset_load_->on_error(host_, location_kind, location, load_key, 0, problem);
  }
}

}  // namespace plug
