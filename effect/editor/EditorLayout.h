#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/PixelRect.h"
#include "framework/plug/PluginDescription.h"

// What an editor is made of, as a table: the editor builds its controls from it
// and the artwork program letters and recesses the background from the same
// table, so the two cannot drift apart. Header-only and free of the graphics
// layer's code, so that the build-machine artwork program compiles against it.
namespace brindle_editor {

// Every control is one knob-strip frame wide (78 pixels).
inline constexpr int kControlWidth = 78;
// The knob's frame, 78 x 78 at the control's top-left corner.
inline constexpr int kKnobImageHeight = 78;
// With a readout the control is 99 rows high: the readout takes its bottom 20.
inline constexpr int kControlWithReadoutHeight = 99;
// The caption's ink starts this far below the control's top (rows 133.. for a
// control at 40), under the readout.
inline constexpr int kCaptionInkTop = 93;

enum class ControlKind {
  kKnobWithReadout,  // knob frame and the value readout under it
  kKnob,             // knob frame alone
  // One strip frame per choice of the parameter, the choices in equal bands from
  // top to bottom of the frame; a press on a band selects it. A readout under it.
  kSwitch,
};

struct ControlPlacement {
  std::uint32_t parameter_id;
  ControlKind kind;
  int left;
  int top;
  // The lettering under the control: the parameter's name centred under the
  // control unless given here (the original editor's captions were set by hand).
  const char* caption = nullptr;
  int caption_centre = 0;  // 0: the control's centre
  // A switch's image strip (module resource id and name); knobs share the knob strip.
  int image_id = 0;
  const char* image_name = nullptr;
};

struct EditorLayout {
  const plug::PluginDescription* plugin;
  // The window's size. The height is the layout's to grow (displays under the rows).
  int width;
  int height;
  // The background, a module resource; its file in effect/resources/img is the
  // name's last part.
  int background_id;
  const char* background_name;
  // The controls in the order the editor adds them: part after part (rows, or
  // the pieces plug-ins share).
  plug::Table<plug::Table<ControlPlacement>> parts;
};

inline std::vector<ControlPlacement> ControlsOf(const EditorLayout& layout) {
  std::vector<ControlPlacement> controls;
  for (const plug::Table<ControlPlacement>& part : layout.parts)
    controls.insert(controls.end(), part.begin(), part.end());
  return controls;
}

constexpr int ControlHeight(ControlKind kind) {
  return kind == ControlKind::kKnob ? kKnobImageHeight : kControlWithReadoutHeight;
}

constexpr plug::PixelRect ControlRect(const ControlPlacement& placement) {
  return {placement.left, placement.top, placement.left + kControlWidth,
          placement.top + ControlHeight(placement.kind)};
}

// The last part of a resource name: the file the artwork program writes.
constexpr const char* FileNameOf(const char* resource_name) {
  const char* file = resource_name;
  for (const char* c = resource_name; *c != '\0'; ++c)
    if (*c == '/') file = c + 1;
  return file;
}

}  // namespace brindle_editor
