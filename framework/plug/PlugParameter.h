#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace plug {

constexpr int kMaxParameterTextLength = 31;

// A double any thread may read and write without a lock (copied by value).
class AtomicDouble {
 public:
  AtomicDouble() = default;
  AtomicDouble(const AtomicDouble& other) : value_(other.Load()) {}
  AtomicDouble& operator=(const AtomicDouble& other) {
    Store(other.Load());
    return *this;
  }
  double Load() const { return value_.load(std::memory_order_relaxed); }
  void Store(double value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0.0};
};

// One effect parameter: its plain value, its range, and the rules that map it to
// the normalised [0, 1] value hosts and the editor see, and to display text.
// Threads: the definition (Define*, Set*Display*, SetIdentity) happens while the
// effect is built; after that the value is the only thing that changes, and it is
// read and written from any thread without a lock (Set, SetNormalized,
// CurrentValue, GetNormalized and the formatting of the current value).
class PlugParameter {
 public:
  enum Type { kTypeNone = 0, kTypeBool = 1, kTypeInt = 2, kTypeEnum = 3, kTypeDouble = 4 };

  PlugParameter() = default;

  // Continuous parameter; the current value becomes the default, the shape
  // exponent 1, and the display precision the decimals of the step (at most 6).
  void DefineDouble(const char* name, double default_value, double minimum, double maximum,
                    double step, const char* label = "");
  // Stepped parameters (step 1, precision 0); normalised values round to whole numbers.
  void DefineInt(const char* name, int default_value, int minimum, int maximum,
                 const char* label = "");
  void DefineBool(const char* name, bool default_value, const char* label = "");
  // An exponent that is not a positive finite number is ignored.
  void SetShapeExponent(double exponent);
  void SetNegatedDisplay(bool negated) { negated_display_ = negated; }
  void SetCanAutomate(bool can_automate) { can_automate_ = can_automate; }
  // The stable identity hosts address the parameter by (defaults to its index) and
  // its machine-readable symbol (letters, digits and '_', not starting with a digit).
  void SetIdentity(std::uint32_t id, const char* symbol) {
    id_ = id;
    symbol_ = symbol ? symbol : "";
  }

  double CurrentValue() const { return value_.Load(); }
  // Stores a plain value clamped into [minimum, maximum] (rounded to the nearest
  // whole value first for a stepped parameter); a value that is not a number is
  // ignored (answers false).
  bool Set(double plain);
  // Stores NormalizedToPlain of `normalized` clamped into [0, 1]; a value that
  // is not a number is ignored (answers false).
  bool SetNormalized(double normalized);
  double GetNormalized() const { return PlainToNormalized(value_.Load()); }

  double PlainToNormalized(double plain) const;
  // v = n ^ shape * (max - min) + min, stepped for non-continuous types, capped at
  // max; DefaultNormalized() gives the default exactly.
  double NormalizedToPlain(double normalized) const;
  // The default's normalised position, as hosts are told it.
  double DefaultNormalized() const { return PlainToNormalized(default_); }

  // Display text of a plain value, as in the editor's readouts and hosts' displays;
  // numbers are written the same in every locale.
  std::string FormatParamValue(double plain) const;
  // Display text of a normalised value (mapped without step rounding and cap).
  std::string FormatNormalized(double normalized) const;
  // The label hosts show: empty while a display text exists for the current value.
  std::string LabelForHost() const;
  // Reads a host's or the editor's text: for a parameter with display texts, the
  // value whose text matches exactly; for any other, the decimal number at the
  // start of the text (leading blanks and a unit after it are allowed; read the
  // same in every locale), sign flipped with negated display. False when nothing
  // matches or the text holds no finite number.
  bool ParseText(const char* text, double* plain) const;

  void SetDisplayText(int value, const char* text);
  const char* DisplayTextFor(double plain) const;  // null when none
  int DisplayTextCount() const { return static_cast<int>(display_texts_.size()); }

  Type GetType() const { return type_; }
  const std::string& Name() const { return name_; }
  const std::string& Label() const { return label_; }
  std::uint32_t Id() const { return id_; }
  const std::string& Symbol() const { return symbol_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  double Step() const { return step_; }
  double Default() const { return default_; }
  double ShapeExponent() const { return shape_; }
  int DisplayPrecision() const { return precision_; }
  bool NegatedDisplay() const { return negated_display_; }
  bool CanAutomate() const { return can_automate_; }

 private:
  struct DisplayText {
    int value;
    std::string text;
  };

  Type type_ = kTypeNone;
  AtomicDouble value_;
  double minimum_ = 0.0;
  double maximum_ = 1.0;
  double step_ = 1.0;
  double shape_ = 1.0;
  double default_ = 0.0;
  int precision_ = 0;
  std::string name_;
  std::string label_;
  std::uint32_t id_ = 0;
  std::string symbol_;
  bool negated_display_ = false;
  bool can_automate_ = true;
  std::vector<DisplayText> display_texts_;
};

}  // namespace plug
