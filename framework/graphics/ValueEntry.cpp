/*
 * Runs the text field a control shows while a parameter value is typed. The constructor takes the
 * display text with all of it selected, OnKey edits it key by key and returns whether the entry
 * goes on, was applied or was cancelled, and Draw paints the current state. Enter hands the text
 * to Apply, which is static and works on the plug alone, without the field's own state.
 */
#include "framework/graphics/ValueEntry.h"

#include "framework/graphics/IGraphics.h"
#include "framework/plug/Diagnostics.h"
#include "framework/plug/IPlugBase.h"

namespace plug {

ValueEntry::ValueEntry(IControl& control, int parameter_index, const PixelRect& rect,
                       const std::string& initial_text, const TextStyle& style)
    : control_(control),
      parameter_index_(parameter_index),
      rect_(rect),
      text_(initial_text.substr(0, kMaxLength)),
      style_(style) {
  // The entry has its own text colour; the copied style is changed, so the control keeps its own.
  style_.color = style.entry_text;
}

ValueEntry::Outcome ValueEntry::OnKey(const KeyInput& key, IPlugBase& plug) {
  switch (key.key) {
    case KeyInput::kEscape:
      return Outcome::kCancelled;
    case KeyInput::kEnter:
      // Text that is no value of the parameter changes nothing; the entry closes.
      return Apply(plug, parameter_index_, text_) ? Outcome::kApplied : Outcome::kCancelled;
    case KeyInput::kBackspace:
    case KeyInput::kDelete:
      if (all_selected_)
        text_.clear();
      else if (!text_.empty())
        text_.pop_back();
      // Either branch ends the selection, so the next key edits single characters.
      all_selected_ = false;
      return Outcome::kEditing;
    case KeyInput::kCharacter:
      // Control characters are dropped before the selection is touched, so they can't wipe the
      // text. The cast keeps bytes from 0x80 up from counting as negative where char is signed.
      if (static_cast<unsigned char>(key.character) < 0x20 || key.character == 0x7F)
        return Outcome::kEditing;
      if (all_selected_) text_.clear();
      all_selected_ = false;
      if (text_.size() < kMaxLength) text_.push_back(key.character);
      return Outcome::kEditing;
    case KeyInput::kOther:
      break;
  }
  return Outcome::kEditing;
}

bool ValueEntry::Apply(IPlugBase& plug, int parameter_index, const std::string& text) {
  PlugParameter* parameter = plug.ParameterAt(parameter_index);
  double plain = 0.0;
  // Parsing comes first so that bad text returns before an edit is begun.
  if (parameter == nullptr || !parameter->ParseText(text.c_str(), &plain)) return false;
  // The same path as a host's text-to-value, framed as one edit for the host.
  plug.BeginEditFromEditor(parameter_index);
  const bool applied = plug.SetParameterFromText(parameter_index, text.c_str());
  // An exception from the host is caught here so that the edit begun above is still ended.
  if (applied && plug.Host() != nullptr) {
    try {
      plug.Host()->PerformEdit(parameter_index, plug.GetParameterNormalized(parameter_index));
    } catch (...) {
      plug::diagnostics::ReportCurrentException("ValueEntry::Apply");
    }
  }
  plug.EndEditFromEditor(parameter_index);
  return applied;
}

bool ValueEntry::Draw(IGraphics& graphics) const {
  graphics.FillRect(rect_, style_.entry_background.Packed());
  PixelRect extent;
  const bool drawn = graphics.DrawTextInRect(style_, text_, rect_, false, &extent);
  const uint32_t ink = style_.entry_text.Packed();
  if (all_selected_ && !text_.empty()) {
    // Selected text: shown inverted.
    graphics.FillRect({extent.left, rect_.top, extent.right, rect_.top + style_.size + 1}, ink);
    TextStyle inverted = style_;
    inverted.color = style_.entry_background;
    graphics.DrawTextInRect(inverted, text_, rect_, false, nullptr);
  } else {
    // Caret after the text.
    const int x = text_.empty() ? rect_.left + rect_.Width() / 2 : extent.right;
    // Empty text has no extent to follow, so the caret stands mid-field: left 10 and width 60 give
    // x = 40.
    graphics.FillRect({x, rect_.top, x + 1, rect_.top + style_.size + 1}, ink);
  }
  return drawn;
}

}  // namespace plug
