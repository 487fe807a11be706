#pragma once

#include <cstddef>
#include <cstdint>

namespace plug {

// One file built into the module, found by its resource id.
struct EmbeddedResource {
  int id;
  const char* name;
  const uint8_t* data;
  size_t size;
};

// The resources of one module: what the editor loads its images from (nothing is
// read from files at run time). A module's table is generated at build time by
// plug_embed_resources (framework/graphics/EmbedResources.cmake).
class ModuleResources {
 public:
  constexpr ModuleResources() = default;
  constexpr ModuleResources(const EmbeddedResource* resources, size_t count)
      : resources_(resources), count_(count) {}

  // The resource with the id, or null.
  const EmbeddedResource* Find(int id) const;
  size_t Count() const { return count_; }

 private:
  const EmbeddedResource* resources_ = nullptr;
  size_t count_ = 0;
};

// True when `name` ends in ".<extension>", compared without regard to case.
bool HasExtension(const char* name, const char* extension);

}  // namespace plug
