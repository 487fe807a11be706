#pragma once

#include "framework/plug/IPlugBase.h"
#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// Reads the parameter table and the factory preset names of an effect instance.
PluginCatalogue CatalogueFromPlug(const plug::IPlugBase& plug);

// The catalogue of every role's plug-in, each read from an instance of it.
EffectCatalogue ModuleCatalogue();

}  // namespace split
