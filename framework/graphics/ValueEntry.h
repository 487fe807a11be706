#pragma once

#include <string>

#include "KeyInput.h"
#include "PixelRect.h"
#include "TextStyle.h"

namespace plug {

class IControl;
class IGraphics;
class IPlugBase;

// The one-line text field the editor opens over a control to type a parameter's
// value. It starts with the value's display text, all of it selected (the first
// character typed replaces it). Enter applies the text as a host's text-to-value
// would, with the value clamped into the parameter's range; Escape cancels.
class ValueEntry {
 public:
  static constexpr size_t kMaxLength = 31;

  ValueEntry(IControl& control, int parameter_index, const PixelRect& rect,
             const std::string& initial_text, const TextStyle& style);

  enum class Outcome { kEditing, kApplied, kCancelled };
  Outcome OnKey(const KeyInput& key, IPlugBase& plug);

  bool Draw(IGraphics& graphics) const;

  const std::string& Text() const { return text_; }
  bool AllSelected() const { return all_selected_; }
  const PixelRect& Rect() const { return rect_; }
  IControl& Control() const { return control_; }
  int ParameterIndex() const { return parameter_index_; }

  // Applies the text to the parameter and reports the change to the host as one
  // edit (begin, perform, end). False, with nothing changed or reported, when the
  // text is not a value of the parameter (empty, not a number).
  static bool Apply(IPlugBase& plug, int parameter_index, const std::string& text);

 private:
  IControl& control_;
  int parameter_index_;
  PixelRect rect_;
  std::string text_;
  bool all_selected_ = true;
  TextStyle style_;
};

}  // namespace plug
