#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PixelBuffer.h"

namespace plug {

// Decodes a PNG held in memory. False (and `image` untouched) for anything that
// is not a complete, readable PNG.
bool DecodePng(const uint8_t* bytes, size_t size, PixelBuffer* image);

// Encodes an image as a PNG: RGB when every pixel is opaque, else RGBA.
bool EncodePng(const PixelBuffer& image, std::vector<uint8_t>* bytes);
bool WritePngFile(const PixelBuffer& image, const std::string& path);

}  // namespace plug
