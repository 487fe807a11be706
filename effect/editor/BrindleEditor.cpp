/*
 * Builds a plug-in's editor window from its layout table. The maker lookup tells whether a plug-in
 * has a layout; the function it hands out finds that layout again from the instance, loads the
 * background and the shared knob strip, then turns each placement into a control and adds it to
 * the graphics. A missing layout, image or parameter gives null for the whole window, so a partly
 * filled editor is not returned.
 */
#include "effect/BrindleEditor.h"

#include <memory>

#include "effect/editor/BrindleEditorLayout.h"
#include "effect/editor/BrindleResources.h"
#include "effect/editor/IKnobMultiControlText.h"
#include "effect/editor/ISwitchControlText.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"

namespace {

using brindle_editor::ControlKind;
using brindle_editor::ControlPlacement;
using brindle_editor::EditorLayout;

plug::TextStyle ReadoutStyle() {
  plug::TextStyle style("Verdana", 10, plug::ArgbColor{255, 255, 255, 255}, plug::TextStyle::kBold,
                        plug::TextStyle::kAlignCentre);
  style.entry_background = {255, 255, 255, 255};
  style.entry_text = {255, 0, 0, 0};
  style.orientation = 0;
  style.quality = 0;
  return style;
}

// The unit a readout shows after the value: the parameter's, none for "-".
std::string ReadoutUnit(const plug::ParameterDescription& parameter) {
  // The unit pointer may be null, and a std::string must not be built from a null pointer.
  const std::string unit = parameter.unit != nullptr ? parameter.unit : "";
  return unit == "-" ? std::string() : unit;
}

// The control of one placement; null when the layout names what the plug-in or
// the module lacks.
std::unique_ptr<plug::IControl> MakeControl(plug::IGraphics& graphics, plug::IPlugBase& plug,
                                            const ControlPlacement& placement,
                                            const plug::BitmapStrip& knob_strip,
                                            const plug::TextStyle& style) {
  // The table names parameters by stable ID while the controls take an index, so the ID is
  // resolved against this instance; a negative index means it has no such parameter.
  const int index = plug::ParameterIndexOfId(plug.Description(), placement.parameter_id);
  if (index < 0) return nullptr;
  const plug::ParameterDescription& parameter = plug.Description().parameters[index];
  const plug::PixelRect rect = brindle_editor::ControlRect(placement);
  switch (placement.kind) {
    case ControlKind::kKnobWithReadout:
      return std::make_unique<IKnobMultiControlText>(&plug, rect, index, knob_strip, style,
                                                     ReadoutUnit(parameter));
    case ControlKind::kKnob: {
      // Without a readout the control covers just one frame of the strip, whose frames are
      // stacked: a strip 1560 pixels high gives 1560 / 20 = 78.
      const plug::PixelRect knob{rect.left, rect.top, rect.left + knob_strip.width,
                                 rect.top + knob_strip.height / kKnobFrames};
      return std::make_unique<plug::IKnobMultiControl>(&plug, knob, index, knob_strip,
                                                       plug::IKnobControl::kVertical,
                                                       IKnobMultiControlText::kGearing);
    }
    case ControlKind::kSwitch: {
      if (!parameter.IsChoice() || placement.image_name == nullptr) return nullptr;
      // The choice count is passed as the frame count, so a parameter with three choices needs a
      // strip of three frames.
      const plug::BitmapStrip strip = graphics.LoadBitmapStrip(
          placement.image_id, placement.image_name, parameter.choices.size());
      if (!strip.Valid()) return nullptr;
      return std::make_unique<ISwitchControlText>(&plug, rect, index, strip, style);
    }
  }
  return nullptr;
}

std::unique_ptr<plug::PlugEditor> MakeEditor(plug::IPlugBase& plug, const EditorLayout& layout) {
  std::unique_ptr<plug::IGraphics> graphics =
      plug::CreateGraphics(plug, layout.width, layout.height, BrindleModuleResources());
  // Without its images the editor would show nothing useful: the effect goes without.
  if (!graphics->SetBackground(layout.background_id, layout.background_name)) return nullptr;
  const plug::BitmapStrip strip =
      graphics->LoadBitmapStrip(kKnobStripResourceId, kKnobStripResourceName, kKnobFrames);
  if (!strip.Valid()) return nullptr;

  const plug::TextStyle style = ReadoutStyle();
  for (const ControlPlacement& placement : brindle_editor::ControlsOf(layout)) {
    std::unique_ptr<plug::IControl> control = MakeControl(*graphics, plug, placement, strip, style);
    if (!control) return nullptr;
    graphics->AddControl(std::move(control));
  }
  return graphics;
}

}  // namespace

std::unique_ptr<plug::PlugEditor> MakeBrindleEditor(plug::IPlugBase& plug) {
  const EditorLayout* layout = brindle_editor::LayoutFor(plug.Description());
  return layout != nullptr ? MakeEditor(plug, *layout) : nullptr;
}

// Both functions use the same lookup by unique ID, so a maker handed out here finds its layout
// again when called.
plug::EditorMaker BrindleEditorMaker(const plug::PluginDescription& plugin) {
  return brindle_editor::LayoutFor(plugin) != nullptr ? &MakeBrindleEditor : nullptr;
}
