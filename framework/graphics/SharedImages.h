#pragma once

#include <memory>

#include "ModuleResources.h"
#include "PixelBuffer.h"

namespace plug {

// The images of the module's resources, decoded once per process on first use and
// shared, read-only, by the editors of every instance. Any thread (the interface
// thread in practice); safe to call from several at once.
//
// The decoded image of `resource`, or null when it is no readable PNG (a failed
// decode is tried again on the next call).
std::shared_ptr<const PixelBuffer> SharedImage(const EmbeddedResource& resource);

// How many PNG decodes the process has made so far.
int SharedImageDecodeCount();

}  // namespace plug
