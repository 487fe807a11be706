#include "framework/plug/PlugParameter.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace plug {

namespace {

std::string Truncated(const char* text, size_t length) {
  if (text == nullptr) return std::string();
  return std::string(text, strnlen(text, length));
}

// Truncation toward zero that never leaves the int range (a cast would be undefined there).
int TruncatedToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// The number of times `step` must be multiplied by 10 to become whole, at most 6.
int DecimalsOf(double step) {
  int decimals = 0;
  double scaled = std::fabs(step);
  while (decimals < 6 && std::isfinite(scaled) &&
         std::fabs(scaled - std::nearbyint(scaled)) > 1e-9 * scaled) {
    scaled *= 10.0;
    ++decimals;
  }
  return decimals;
}

// Locale-independent "%.*f" and "%d": a host may have switched the process's numeric locale.
std::string FormatNumber(double value, int precision) {
  char buffer[400];
  if (precision > 0) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) return std::string();
    return std::string(buffer, result.ptr);
  }
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, TruncatedToInt(value));
  return std::string(buffer, result.ptr);
}

}  // namespace

void PlugParameter::DefineDouble(const char* name, double default_value, double minimum,
                                 double maximum, double step, const char* label) {
  type_ = kTypeDouble;
  name_ = Truncated(name, kMaxParameterTextLength);
  label_ = Truncated(label, kMaxParameterTextLength);
  if (std::isnan(minimum)) minimum = 0.0;
  if (std::isnan(maximum)) maximum = minimum;
  if (maximum < minimum) std::swap(minimum, maximum);
  minimum_ = minimum;
  maximum_ = maximum;
  step_ = step;
  shape_ = 1.0;
  precision_ = DecimalsOf(step);
  default_ = std::isnan(default_value) ? minimum : std::clamp(default_value, minimum, maximum);
  value_.Store(default_);
}

void PlugParameter::DefineInt(const char* name, int default_value, int minimum, int maximum,
                              const char* label) {
  DefineDouble(name, default_value, minimum, maximum, 1.0, label);
  type_ = kTypeInt;
}

void PlugParameter::DefineBool(const char* name, bool default_value, const char* label) {
  DefineDouble(name, default_value ? 1.0 : 0.0, 0.0, 1.0, 1.0, label);
  type_ = kTypeBool;
}

void PlugParameter::SetShapeExponent(double exponent) {
  // Only a positive finite exponent gives a monotonic mapping of [0, 1] onto the range.
  if (std::isfinite(exponent) && exponent > 0.0) shape_ = exponent;
}

bool PlugParameter::Set(double plain) {
  if (std::isnan(plain)) return false;
  // A stepped parameter holds whole values only, whoever hands it one in between
  // (a host's control port, a stored state).
  if (type_ == kTypeInt || type_ == kTypeEnum || type_ == kTypeBool) plain = std::nearbyint(plain);
  value_.Store(std::clamp(plain, minimum_, maximum_));
  return true;
}

bool PlugParameter::SetNormalized(double normalized) {
  if (std::isnan(normalized)) return false;
  return Set(NormalizedToPlain(normalized));
}

double PlugParameter::PlainToNormalized(double plain) const {
  const double range = maximum_ - minimum_;
  if (std::isnan(plain) || !(range > 0.0)) return 0.0;
  const double position = (std::clamp(plain, minimum_, maximum_) - minimum_) / range;
  return std::pow(position, 1.0 / shape_);
}

double PlugParameter::NormalizedToPlain(double normalized) const {
  if (std::isnan(normalized)) return minimum_;
  // Below 0 the mapping would leave the range (and for even exponents fold back into it).
  normalized = std::clamp(normalized, 0.0, 1.0);
  // The power and its inverse round, and for some defaults no normalised value
  // maps back onto the default itself: the default's own position always does,
  // so a host's "reset to default" sets exactly the default.
  if (normalized == DefaultNormalized()) return default_;
  double plain = std::pow(normalized, shape_) * (maximum_ - minimum_) + minimum_;
  if (type_ != kTypeDouble && step_ > 0.0) plain = std::floor(plain / step_ + 0.5) * step_;
  return std::min(plain, maximum_);
}

std::string PlugParameter::FormatParamValue(double plain) const {
  const char* text = DisplayTextFor(plain);
  if (text != nullptr && text[0] != '\0') return text;
  if (negated_display_) plain = -plain;
  return FormatNumber(plain, precision_);
}

std::string PlugParameter::FormatNormalized(double normalized) const {
  if (std::isnan(normalized)) normalized = 0.0;
  normalized = std::clamp(normalized, 0.0, 1.0);
  return FormatParamValue(std::pow(normalized, shape_) * (maximum_ - minimum_) + minimum_);
}

std::string PlugParameter::LabelForHost() const {
  return DisplayTextFor(value_.Load()) != nullptr ? std::string() : label_;
}

bool PlugParameter::ParseText(const char* text, double* plain) const {
  if (text == nullptr || plain == nullptr) return false;
  if (!display_texts_.empty()) {
    for (const DisplayText& entry : display_texts_) {
      if (entry.text == text) {
        *plain = entry.value;
        return true;
      }
    }
    return false;
  }
  const char* cursor = text;
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  if (*cursor == '+') ++cursor;
  double value = 0.0;
  const char* end = cursor + std::strlen(cursor);
  // Trailing text (a unit typed after the number) is ignored; a text without a number is not.
  const auto result = std::from_chars(cursor, end, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr == cursor || !std::isfinite(value)) return false;
  *plain = negated_display_ ? -value : value;
  return true;
}

void PlugParameter::SetDisplayText(int value, const char* text) {
  std::string stored = Truncated(text, kMaxParameterTextLength);
  for (DisplayText& entry : display_texts_) {
    if (entry.value == value) {
      entry.text = std::move(stored);
      return;
    }
  }
  display_texts_.push_back(DisplayText{value, std::move(stored)});
}

const char* PlugParameter::DisplayTextFor(double plain) const {
  if (display_texts_.empty() || std::isnan(plain)) return nullptr;
  const int key = TruncatedToInt(plain);
  for (const DisplayText& entry : display_texts_) {
    if (entry.value == key) return entry.text.c_str();
  }
  return nullptr;
}

}  // namespace plug
