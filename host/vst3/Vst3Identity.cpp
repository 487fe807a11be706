#include "host/vst3/Vst3Identity.h"

#include <cstdio>

#include "framework/plug/ModuleContents.h"

namespace vst3id {

ModuleIdentity IdentityFrom(const plug::PluginDescription& description) {
  ModuleIdentity identity;
  identity.effect_name = description.effect_name ? description.effect_name : "";
  identity.manufacturer_name = description.manufacturer_name ? description.manufacturer_name : "";
  char version[48];
  std::snprintf(version, sizeof version, "%d.%d.%d", plug::VersionMajor(description.version),
                plug::VersionMinor(description.version), plug::VersionPatch(description.version));
  identity.version_text = version;
  const uint32_t words[4] = {kClassIdWord1, kClassIdWord2,
                             static_cast<uint32_t>(description.manufacturer_id),
                             static_cast<uint32_t>(description.unique_id)};
  identity.class_id = vst3::MakeUid(words[0], words[1], words[2], words[3]);
  char text[33];
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(words[0]),
                static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]),
                static_cast<unsigned>(words[3]));
  identity.class_id_text = text;
  return identity;
}

std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

const ModuleIdentity& ModuleIdentityOnce() {
  static const ModuleIdentity identity = IdentityFrom(plug::ModuleDescription());
  return identity;
}

}  // namespace vst3id
