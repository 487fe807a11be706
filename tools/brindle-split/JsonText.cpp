/*
 * Turns strings and doubles into complete JSON tokens, quotes included, that a caller can append
 * to its output as they are.
 */
#include "tools/brindle-split/JsonText.h"

#include <cmath>
#include <cstdio>

namespace split {

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      default:
        // The cast keeps bytes from 0x80 up, negative where char is signed, out of this branch, so
        // UTF-8 passes through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace split
