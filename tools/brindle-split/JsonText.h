#pragma once

#include <string>

namespace split {

// A JSON string literal.
std::string JsonString(const std::string& text);

// A JSON number with nine significant digits, or null when not finite.
std::string JsonNumber(double value);

}  // namespace split
