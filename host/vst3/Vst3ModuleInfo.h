#pragma once

#include <string>
#include <vector>

#include "host/vst3/Vst3Identity.h"

namespace vst3info {

// Contents/Resources/moduleinfo.json: what the factory answers (factory info and
// every class, in the factory's order), for hosts that scan without loading the
// module. `module_name` is the bundle's name without ".vst3". Written at build time.
std::string ModuleInfoJson(const vst3id::FactoryIdentity& factory,
                           const std::vector<vst3id::ClassIdentity>& classes,
                           const std::string& module_name);

}  // namespace vst3info
