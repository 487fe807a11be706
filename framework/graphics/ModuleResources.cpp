/*
 * Looks up embedded files by a linear scan of the module's table, where the first entry with the
 * id wins, and tests file name extensions.
 */
#include "framework/graphics/ModuleResources.h"

#include <cctype>
#include <cstring>

namespace plug {

const EmbeddedResource* ModuleResources::Find(int id) const {
  for (size_t i = 0; i < count_; ++i)
    if (resources_[i].id == id) return &resources_[i];
  return nullptr;
}

bool HasExtension(const char* name, const char* extension) {
  if (name == nullptr || extension == nullptr) return false;
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  const char* a = dot + 1;
  const char* b = extension;
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // Both must end together, so "a.pn" does not match "png".
  return *a == '\0' && *b == '\0';
}

}  // namespace plug
