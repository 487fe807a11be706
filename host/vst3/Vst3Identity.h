#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/plug/PluginDescription.h"
#include "host/vst3/Vst3Abi.h"

namespace vst3id {

constexpr const char* kSdkVersion = "VST 3.6.0";
constexpr vst3::int32 kFactoryFlags = vst3::kUnicode;
constexpr vst3::uint32 kClassFlags = vst3::kSimpleModeSupported;

// What the factory tells hosts about one class, taken from its plug-in's
// description (texts copied, so nothing refers back into the effect).
struct ClassIdentity {
  const plug::PluginDescription* description = nullptr;
  std::string effect_name;
  std::string version_text;  // "major.minor.patch"
  std::string subcategories;
  vst3::Uid class_id;
  // The class ID as hosts write it: its four words in hexadecimal, 32 digits,
  // the same on every platform.
  std::string class_id_text;
};

// What the factory tells hosts about the module as a whole.
struct FactoryIdentity {
  std::string vendor;
  std::string url;
  std::string email;
};

ClassIdentity IdentityFrom(const plug::PluginDescription& description);

// The module's classes, one per plug-in of plug::ModulePlugins() in its order,
// and the factory's own answers (the first plug-in's manufacturer). Built on
// first use; constant afterwards: any thread.
const std::vector<ClassIdentity>& ModuleClasses();
const FactoryIdentity& ModuleFactory();
// The class whose ID is these 16 bytes, or null.
const ClassIdentity* ClassById(const char* cid);

// Held while an effect object is constructed: one at a time per process.
std::mutex& CreationLock();

}  // namespace vst3id
