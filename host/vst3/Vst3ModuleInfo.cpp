/*
 * Builds the JSON text that describes the module to hosts without loading it. ModuleInfoJson
 * writes the factory block first and then one object per class, using the same identities and flag
 * constants as the factory, so the two agree. The layout is written out by hand as literal text;
 * variable texts go through Quoted, and the categories through QuotedList, which quotes each part
 * with it.
 */
#include "host/vst3/Vst3ModuleInfo.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace vst3info {

namespace {

// Escapes what JSON does not allow inside a string: quotes, backslashes and control characters.
// The loop variable is unsigned because, where char is signed, a UTF-8 byte such as 0xC3 would be
// negative, pass the test for values below 0x20 and be escaped wrongly. Such bytes are copied
// through unchanged.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

const char* Boolean(bool value) { return value ? "true" : "false"; }

// "Fx|Dynamics" as the list ["Fx", "Dynamics"].
std::string QuotedList(const std::string& categories) {
  std::string list = "[";
  std::istringstream parts(categories);
  std::string part;
  for (bool first = true; std::getline(parts, part, '|');) {
    // Empty parts are dropped without touching `first`, so "|Fx" gives ["Fx"] with no leading
    // comma, and an empty text gives [].
    if (part.empty()) continue;
    list += (first ? "" : ", ") + Quoted(part);
    first = false;
  }
  return list + "]";
}

}  // namespace

std::string ModuleInfoJson(const vst3id::FactoryIdentity& factory,
                           const std::vector<vst3id::ClassIdentity>& classes,
                           const std::string& module_name) {
  std::ostringstream json;
  // The module's version is its first class's: the classes are built together.
  const std::string version = classes.empty() ? std::string() : classes.front().version_text;
  // Boolean gets the result of a bit test, and any nonzero value converts to true.
  json << "{\n"
       << "  \"Name\": " << Quoted(module_name) << ",\n"
       << "  \"Version\": " << Quoted(version) << ",\n"
       << "  \"Factory Info\": {\n"
       << "    \"Vendor\": " << Quoted(factory.vendor) << ",\n"
       << "    \"URL\": " << Quoted(factory.url) << ",\n"
       << "    \"E-Mail\": " << Quoted(factory.email) << ",\n"
       << "    \"Flags\": {\n"
       << "      \"Unicode\": " << Boolean(vst3id::kFactoryFlags & vst3::kUnicode) << ",\n"
       << "      \"Classes Discardable\": "
       << Boolean(vst3id::kFactoryFlags & vst3::kClassesDiscardable) << ",\n"
       << "      \"Component Non Discardable\": "
       << Boolean(vst3id::kFactoryFlags & vst3::kComponentNonDiscardable) << "\n"
       << "    }\n"
       << "  },\n"
       << "  \"Classes\": [\n";
  // JSON allows no comma after the last element, so each object but the last is followed by one.
  // With no classes the loop writes nothing and the array stays empty.
  for (size_t i = 0; i < classes.size(); ++i) {
    const vst3id::ClassIdentity& identity = classes[i];
    json << "    {\n"
         << "      \"CID\": " << Quoted(identity.class_id_text) << ",\n"
         << "      \"Category\": " << Quoted(vst3::kVstAudioEffectClass) << ",\n"
         << "      \"Name\": " << Quoted(identity.effect_name) << ",\n"
         // The class's own vendor is empty, as the factory answers: the factory's applies.
         << "      \"Vendor\": \"\",\n"
         << "      \"Version\": " << Quoted(identity.version_text) << ",\n"
         << "      \"SDKVersion\": " << Quoted(vst3id::kSdkVersion) << ",\n"
         << "      \"Sub Categories\": " << QuotedList(identity.subcategories) << ",\n"
         << "      \"Class Flags\": " << vst3id::kClassFlags << ",\n"
         << "      \"Cardinality\": " << vst3::kManyInstances << ",\n"
         << "      \"Snapshots\": []\n"
         << "    }" << (i + 1 < classes.size() ? "," : "") << "\n";
  }
  json << "  ]\n"
       << "}\n";
  return json.str();
}

}  // namespace vst3info
