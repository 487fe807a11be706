/*
 * Turns the plug-in descriptions compiled into the module into the texts and IDs that hosts are
 * told. ModuleClasses converts each description once and keeps the list; ModuleFactory and
 * ClassById both read that list. The lists are function-local statics, so C++ makes their first
 * construction thread-safe, and pointers into them stay valid afterwards.
 */
#include "host/vst3/Vst3Identity.h"

#include <cstdio>

#include "framework/plug/ModuleContents.h"

namespace vst3id {

namespace {

// Constructing a std::string from a null pointer is undefined, so a text the description leaves
// out becomes an empty one.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

ClassIdentity IdentityFrom(const plug::PluginDescription& description) {
  ClassIdentity identity;
  // Only the address is kept, so the description must outlive the identity.
  identity.description = &description;
  identity.effect_name = Text(description.effect_name);
  identity.subcategories = Text(description.identity.vst3_subcategories);
  // Three ints of at most 11 characters, two dots and the terminator need 36 bytes, so the text
  // fits.
  char version[48];
  std::snprintf(version, sizeof version, "%d.%d.%d", plug::VersionMajor(description.version),
                plug::VersionMinor(description.version), plug::VersionPatch(description.version));
  identity.version_text = version;
  const std::uint32_t* words = description.identity.vst3_class_id;
  identity.class_id = vst3::MakeUid(words[0], words[1], words[2], words[3]);
  // The text comes from the words, not from the stored bytes, so it does not depend on their order
  // in memory. A word of 0x1A gives "0000001A"; four such groups and the terminator fill all 33
  // characters.
  char text[33];
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(words[0]),
                static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]),
                static_cast<unsigned>(words[3]));
  identity.class_id_text = text;
  return identity;
}

const std::vector<ClassIdentity>& ModuleClasses() {
  static const std::vector<ClassIdentity> classes = [] {
    std::vector<ClassIdentity> list;
    for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
      // A null entry is left out, so later classes move up and the list has no gaps.
      if (plugin != nullptr) list.push_back(IdentityFrom(*plugin));
    }
    return list;
  }();
  return classes;
}

const FactoryIdentity& ModuleFactory() {
  static const FactoryIdentity factory = [] {
    FactoryIdentity identity;
    const std::vector<ClassIdentity>& classes = ModuleClasses();
    // A module without classes gets empty vendor texts; front() on an empty list would be
    // undefined.
    if (!classes.empty()) {
      const plug::PluginDescription& first = *classes.front().description;
      identity.vendor = Text(first.manufacturer_name);
      identity.url = Text(first.vendor_url);
      identity.email = Text(first.vendor_email);
    }
    return identity;
  }();
  return factory;
}

const ClassIdentity* ClassById(const char* cid) {
  if (cid == nullptr) return nullptr;
  for (const ClassIdentity& identity : ModuleClasses()) {
    if (identity.class_id.Matches(cid)) return &identity;
  }
  return nullptr;
}

std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace vst3id
