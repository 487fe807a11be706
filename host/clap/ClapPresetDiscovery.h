#pragma once

#include "host/clap/ClapAbi.h"

namespace plug {

// The module's preset-discovery factory: one provider per plug-in of the module
// (ClapFactoryPresets.h names them), each declaring one location, the module
// itself, flagged as factory content, and listing that plug-in's factory
// presets from its description with their load keys. Indexing reads the
// descriptions alone: no instance is made, nothing is shown, no file is read.
// The factory's functions are thread-safe; a provider is called by one thread
// at a time (the host's indexing thread). Every entry checks its arguments and
// lets nothing thrown reach the host.
const clap::PresetDiscoveryFactory& PresetDiscoveryFactory();

}  // namespace plug
