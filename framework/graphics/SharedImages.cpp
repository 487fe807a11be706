#include "framework/graphics/SharedImages.h"

#include <map>
#include <mutex>

#include "framework/graphics/PngCodec.h"

namespace plug {

namespace {

struct Cache {
  std::mutex mutex;
  // Keyed by the resource's bytes: each module's table is static.
  std::map<const uint8_t*, std::shared_ptr<const PixelBuffer>> images;
  int decodes = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

std::shared_ptr<const PixelBuffer> SharedImage(const EmbeddedResource& resource) {
  Cache& cache = TheCache();
  // Held while decoding: two editors opening at once decode the image once.
  std::lock_guard<std::mutex> guard(cache.mutex);
  auto found = cache.images.find(resource.data);
  if (found != cache.images.end()) return found->second;
  auto image = std::make_shared<PixelBuffer>();
  ++cache.decodes;
  if (!DecodePng(resource.data, resource.size, image.get())) return nullptr;
  cache.images.emplace(resource.data, image);
  return image;
}

int SharedImageDecodeCount() {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> guard(cache.mutex);
  return cache.decodes;
}

}  // namespace plug
