#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "framework/plug/PluginDescription.h"
#include "host/vst3/Vst3Abi.h"

namespace vst3id {

// The first two words of the class ID; the manufacturer and unique IDs of the
// effect follow them.
constexpr uint32_t kClassIdWord1 = 0xF2AEE70D;
constexpr uint32_t kClassIdWord2 = 0x00DE4F4E;

constexpr const char* kFactoryUrl = "https://dunmarsh.example/brindle";
constexpr const char* kFactoryEmail = "brindle@dunmarsh.example";
constexpr const char* kSubCategories = "Fx|Dynamics";
constexpr const char* kSdkVersion = "VST 3.6.0";
constexpr vst3::int32 kFactoryFlags = vst3::kUnicode;
constexpr vst3::uint32 kClassFlags = vst3::kSimpleModeSupported;

// What the factory tells hosts about the one class, taken from the effect's
// description (texts copied, so nothing refers back into the effect).
struct ModuleIdentity {
  std::string effect_name;
  std::string manufacturer_name;
  std::string version_text;  // "major.minor.patch"
  vst3::Uid class_id;
  // The class ID as hosts write it: its four words in hexadecimal, 32 digits,
  // the same on every platform.
  std::string class_id_text;
};

ModuleIdentity IdentityFrom(const plug::PluginDescription& description);

// The identity of the effect this module carries (plug::ModuleDescription, from
// the effect the module links).
const ModuleIdentity& ModuleIdentityOnce();

// Held while an effect object is constructed: one at a time per process.
std::mutex& CreationLock();

}  // namespace vst3id
