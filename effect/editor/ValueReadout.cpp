/*
 * Holds the readout behaviour that the knob and the switch share, so both format and react alike.
 */
#include "effect/editor/ValueReadout.h"

#include "framework/graphics/IGraphics.h"
#include "framework/plug/IPlugBase.h"

std::string ReadoutText(const plug::IPlugBase* plug, int parameter_index, const std::string& unit) {
  if (plug == nullptr) return {};
  const plug::PlugParameter* parameter = plug->ParameterAt(parameter_index);
  if (parameter == nullptr) return {};
  std::string text = parameter->FormatParamValue(parameter->CurrentValue());
  // Returns before the unit is added, so a unit never stands alone.
  if (text.empty()) return text;
  if (!unit.empty()) text += " " + unit;
  return text;
}

bool PressOnReadout(plug::IControl& control, const plug::PixelRect& text_rect, int x, int y) {
  if (text_rect.Empty() || !text_rect.Contains(x, y)) return false;
  plug::IGraphics* graphics = control.Graphics();
  plug::IPlugBase* plug = control.Plug();
  // The press is on the readout but no entry can open. It still counts as handled, so the caller
  // does not start a drag or select a choice.
  if (control.ParameterIndex() < 0 || control.PromptDisabled() || graphics == nullptr ||
      plug == nullptr)
    return true;
  graphics->OpenValueEntry(&control, plug->ParameterAt(control.ParameterIndex()), text_rect);
  control.SetDirty();
  return true;
}
