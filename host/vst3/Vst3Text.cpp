/*
 * Converts between byte strings and the fixed-size text fields of the VST3 interface, unit by
 * unit, without decoding UTF-8.
 */
#include "host/vst3/Vst3Text.h"

#include <cstring>

namespace vst3text {

void CopyAscii(const char* text, char* field, size_t size) {
  if (field == nullptr || size == 0) return;
  std::memset(field, 0, size);
  if (text == nullptr) return;
  std::strncpy(field, text, size - 1);
}

void CopyWide(const std::string& text, vst3::TChar* field, size_t units) {
  if (field == nullptr || units == 0) return;
  size_t i = 0;
  for (; i < text.size() && i + 1 < units; ++i) {
    // Without the unsigned step, byte 0xE9 would widen to 0xFFE9 where char is signed, instead of
    // 0x00E9.
    field[i] = static_cast<vst3::TChar>(static_cast<unsigned char>(text[i]));
  }
  for (; i < units; ++i) field[i] = 0;
}

std::string Narrow(const vst3::TChar* text, size_t units) {
  std::string narrow;
  if (text == nullptr) return narrow;
  for (size_t i = 0; i < units && text[i] != 0; ++i) {
    narrow.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  }
  return narrow;
}

}  // namespace vst3text
