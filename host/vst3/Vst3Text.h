#pragma once

#include <cstddef>
#include <string>

#include "host/vst3/Vst3Abi.h"

namespace vst3text {

// Copies `text` into a fixed 8-bit field of `size` bytes, truncating and always
// terminating; the rest of the field is zeroed.
void CopyAscii(const char* text, char* field, size_t size);

// Widens each byte of `text` to a UTF-16 code unit into a field of `units`
// code units (128 for String128), truncating at units - 1 and terminating.
void CopyWide(const std::string& text, vst3::TChar* field, size_t units);

// Reads a UTF-16 text of at most `units` code units (stopping at the first 0).
// Code units above 0x7F become '?', which no number or list text contains.
std::string Narrow(const vst3::TChar* text, size_t units);

}  // namespace vst3text
