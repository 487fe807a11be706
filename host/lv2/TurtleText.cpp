/*
 * Builds Turtle literal text from doubles and strings, throwing for a number that has none.
 */
#include "host/lv2/TurtleText.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace lv2 {

std::string TurtleNumber(double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("Turtle has no literal for this number");
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  if (result.ec != std::errc()) throw std::runtime_error("number does not fit");
  std::string number(text, result.ptr);
  // Shortest round-trip text may lack both marks: 3.0 arrives as "3" and becomes "3.0", while
  // "1e+20" stays.
  if (number.find_first_of(".e") == std::string::npos) number += ".0";
  return number;
}

std::string TurtleString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    // A raw line break would end a single-quoted literal early.
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace lv2
