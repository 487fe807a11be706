#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/graphics/PngCodec.h"

namespace editor_test {

// The pixels of a PNG file; an empty image when it is missing or unreadable.
inline plug::PixelBuffer ReadPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  plug::PixelBuffer image;
  plug::DecodePng(bytes.data(), bytes.size(), &image);
  return image;
}

}  // namespace editor_test
