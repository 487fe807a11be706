#pragma once

#include "framework/plug/IPlugBase.h"
#include "tools/brindle-split/ParameterInfo.h"

namespace split {

// Reads the parameter table and the factory preset names of an effect instance.
EffectCatalogue CatalogueFromPlug(const plug::IPlugBase& plug);

}  // namespace split
