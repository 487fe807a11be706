/*
 * Converts between PNG data and PixelBuffer through libpng's simplified png_image interface.
 * Decoding asks for a byte order that matches the buffer's words, while encoding repacks the
 * pixels into RGB or RGBA bytes first. WritePngFile encodes fully in memory before it opens the
 * file, so an image that cannot be encoded leaves an existing file alone.
 */
#include "framework/graphics/PngCodec.h"

#include <png.h>

#include <cstdio>
#include <limits>
#include <memory>

namespace plug {
namespace {

// Images larger than this are refused rather than decoded: the editor's own are small.
constexpr png_uint_32 kMaxSide = 16384;

}  // namespace

bool DecodePng(const uint8_t* bytes, size_t size, PixelBuffer* image) {
  if (bytes == nullptr || image == nullptr || size < 8) return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, size)) return false;
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
    // A successful begin holds reader state that must be released when finish_read is not reached.
    png_image_free(&png);
    return false;
  }
  // BGRA in memory is 0xAARRGGBB in a little-endian word.
  png.format = PNG_FORMAT_BGRA;
  // Decoding goes into a local buffer, so a failure halfway leaves the caller's image as it was.
  PixelBuffer decoded(static_cast<int>(png.width), static_cast<int>(png.height), 0);
  const bool ok = png_image_finish_read(&png, nullptr, decoded.Data(), 0, nullptr) != 0;
  png_image_free(&png);
  if (!ok) return false;
  *image = std::move(decoded);
  return true;
}

bool EncodePng(const PixelBuffer& image, std::vector<uint8_t>* bytes) {
  if (bytes == nullptr || image.Width() <= 0 || image.Height() <= 0) return false;
  bool opaque = true;
  const size_t count = static_cast<size_t>(image.Width()) * image.Height();
  // The scan stops at the first pixel that is not fully opaque.
  for (size_t i = 0; i < count && opaque; ++i) opaque = (image.Data()[i] >> 24) == 0xFF;
  const int channels = opaque ? 3 : 4;
  std::vector<uint8_t> raw(count * channels);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = image.Data()[i];
    raw[i * channels + 0] = static_cast<uint8_t>(p >> 16);
    raw[i * channels + 1] = static_cast<uint8_t>(p >> 8);
    raw[i * channels + 2] = static_cast<uint8_t>(p);
    if (!opaque) raw[i * channels + 3] = static_cast<uint8_t>(p >> 24);
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width());
  png.height = static_cast<png_uint_32>(image.Height());
  png.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call does the writing.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, raw.data(), 0, nullptr)) return false;
  bytes->resize(size);
  if (!png_image_write_to_memory(&png, bytes->data(), &size, 0, raw.data(), 0, nullptr)) {
    bytes->clear();
    return false;
  }
  bytes->resize(size);
  return true;
}

bool WritePngFile(const PixelBuffer& image, const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!EncodePng(image, &bytes)) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // release() keeps the deleter from closing the file twice, and the explicit close lets a failed
  // final flush count as an error.
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace plug
