#include "effect/Brindle.h"

namespace plug {

std::unique_ptr<IPlugBase> CreatePlug() { return std::make_unique<Brindle>(); }

}  // namespace plug
