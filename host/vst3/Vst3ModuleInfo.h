#pragma once

#include <string>

#include "host/vst3/Vst3Identity.h"

namespace vst3info {

// Contents/Resources/moduleinfo.json: what the factory answers (factory info and
// the one class), for hosts that scan without loading the module. `module_name`
// is the bundle's name without ".vst3". Written at build time.
std::string ModuleInfoJson(const vst3id::ModuleIdentity& identity, const std::string& module_name);

}  // namespace vst3info
