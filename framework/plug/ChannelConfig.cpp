/*
 * Turns a text of channel pairs into a list and answers whether a requested input and output count
 * is among them. The text constructor walks the space-separated tokens, keeps the well-formed ones
 * in order and tracks the largest count on each side. The lookup then only reads that list.
 */
#include "framework/plug/ChannelConfig.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace plug {

namespace {

// Reads a decimal int at `*cursor`, advancing it; false when there is none.
bool ReadInt(const char** cursor, int* out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(*cursor, &end, 10);
  if (end == *cursor || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  *out = static_cast<int>(value);
  *cursor = end;
  return true;
}

}  // namespace

ChannelConfig::ChannelConfig(const char* text) {
  if (text == nullptr) return;
  const char* cursor = text;
  while (*cursor != '\0') {
    while (*cursor == ' ') ++cursor;
    if (*cursor == '\0') break;
    // One "inputs-outputs" token; anything malformed up to the next space is skipped.
    Pair pair{0, 0};
    const char* token = cursor;
    bool ok = ReadInt(&token, &pair.inputs) && *token == '-';
    if (ok) {
      ++token;
      ok = ReadInt(&token, &pair.outputs);
    }
    if (ok) {
      pairs_.push_back(pair);
      max_inputs_ = std::max(max_inputs_, pair.inputs);
      max_outputs_ = std::max(max_outputs_, pair.outputs);
      // Continues behind the digits; the loop below then drops whatever is glued to them, so
      // "1-2abc" counts as the pair 1-2, while "abc" or "3" adds nothing.
      cursor = token;
    }
    while (*cursor != '\0' && *cursor != ' ') ++cursor;
  }
}

ChannelConfig::ChannelConfig(int inputs, int outputs)
    : pairs_{Pair{inputs, outputs}},
      max_inputs_(std::max(inputs, 0)),
      max_outputs_(std::max(outputs, 0)) {}

bool ChannelConfig::LegalIO(int inputs, int outputs) const {
  for (const Pair& pair : pairs_) {
    if ((inputs < 0 || inputs == pair.inputs) && (outputs < 0 || outputs == pair.outputs)) {
      return true;
    }
  }
  return false;
}

}  // namespace plug
