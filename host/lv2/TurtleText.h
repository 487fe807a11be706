#pragma once

#include <string>

namespace lv2 {

// Turtle literals, written the same in every locale.
// A decimal or double literal that reads back as exactly `value` (never an
// integer literal, whose type would be xsd:integer).
std::string TurtleNumber(double value);
// A quoted string literal.
std::string TurtleString(const std::string& text);

}  // namespace lv2
