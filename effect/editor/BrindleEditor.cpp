/*
 * Assembles the editor: a background image, seven knobs with a text readout and a plain eighth
 * knob for the last parameter. Both images are loaded before any control is made, and failure of
 * either ends the build with null; the one knob strip then serves all the controls.
 */
#include "effect/BrindleEditor.h"

#include <memory>

#include "effect/editor/BrindleEditorLayout.h"
#include "effect/editor/BrindleResources.h"
#include "effect/editor/IKnobMultiControlText.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IKnobMultiControl.h"

namespace {

plug::TextStyle ReadoutStyle() {
  plug::TextStyle style("Verdana", 10, plug::ArgbColor{255, 255, 255, 255}, plug::TextStyle::kBold,
                        plug::TextStyle::kAlignCentre);
  style.entry_background = {255, 255, 255, 255};
  style.entry_text = {255, 0, 0, 0};
  style.orientation = 0;
  style.quality = 0;
  return style;
}

}  // namespace

std::unique_ptr<plug::PlugEditor> MakeBrindleEditor(plug::IPlugBase& plug) {
  std::unique_ptr<plug::IGraphics> graphics =
      plug::CreateGraphics(plug, kEditorWidth, kEditorHeight, BrindleModuleResources());
  // Without its images the editor would show nothing useful: the effect goes without.
  if (!graphics->SetBackground(kBackgroundResourceId, kBackgroundResourceName)) return nullptr;
  const plug::BitmapStrip strip =
      graphics->LoadBitmapStrip(kKnobStripResourceId, kKnobStripResourceName, kKnobFrames);
  if (!strip.Valid()) return nullptr;

  const plug::TextStyle style = ReadoutStyle();
  // The index is panel position, parameter number and unit index at once, so a change to the
  // parameter order must be matched in the units and the captions drawn on the background.
  for (int i = 0; i < kKnobsWithReadout; ++i) {
    graphics->AddControl(std::make_unique<IKnobMultiControlText>(&plug, ReadoutKnobRect(i), i,
                                                                 strip, style, kReadoutUnits[i]));
  }
  // Continues the row at position 7: 27 + 103 * 7 = 748. The rectangle is one strip frame high,
  // since this knob has no readout rows.
  const int left = kFirstKnobLeft + kKnobPitch * kKnobsWithReadout;
  const plug::PixelRect softness{left, kKnobTop, left + strip.width,
                                 kKnobTop + strip.height / kKnobFrames};
  graphics->AddControl(std::make_unique<plug::IKnobMultiControl>(
      &plug, softness, kKnobsWithReadout, strip, plug::IKnobControl::kVertical,
      IKnobMultiControlText::kGearing));
  return graphics;
}
