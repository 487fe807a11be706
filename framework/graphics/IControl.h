#pragma once

#include <chrono>

#include "BlendMode.h"
#include "MouseModifiers.h"
#include "PixelRect.h"
#include "TextStyle.h"

namespace plug {

class IGraphics;
class IPlugBase;

// One element of the editor: a rectangle, usually bound to a parameter, with a
// normalised value in [0, 1]. The graphics owns its controls, draws the dirty ones
// and routes the mouse to them; a control pushes its value to the plug-in with
// MarkDirty(true).
class IControl {
 public:
  // `parameter_index` -1: bound to no parameter.
  IControl(IPlugBase* plug, const PixelRect& rect, int parameter_index = -1,
           BlendMode blend = BlendMode{});
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Mouse, in editor coordinates. The defaults do nothing, except that a double
  // click sets the default value.
  virtual void OnPress(int x, int y, const MouseModifiers& modifiers);
  virtual void OnRelease(int x, int y, const MouseModifiers& modifiers);
  virtual void OnDrag(int x, int y, int dx, int dy, const MouseModifiers& modifiers);
  virtual void OnDoubleClick(int x, int y, const MouseModifiers& modifiers);
  virtual void OnWheel(int x, int y, const MouseModifiers& modifiers, double delta);
  virtual bool Draw(IGraphics& graphics) = 0;
  // Whether the point hits the control (the hit area, by default its rectangle).
  virtual bool IsHit(int x, int y) const { return target_rect_.Contains(x, y); }
  // Whether Draw covers every pixel of the control's rectangle with opaque ones:
  // the graphics then need not draw what lies under it first.
  virtual bool Opaque() const { return false; }
  // Once per editor frame, before the dirty controls are drawn: a control that
  // shows something moving takes its news here and marks itself dirty.
  virtual void OnFrame(std::chrono::steady_clock::time_point /*now*/) {}
  // When the editor starts and stops being shown (its window opened and closed).
  virtual void OnShown(bool /*shown*/) {}

  // From the plug-in: takes the value without telling it back. The first value
  // given becomes the default a double click returns to.
  virtual void SetValueFromPlug(double normalized);
  // From the user: takes the value (clamped into [0, 1]) and sends it to the plug-in.
  void SetValueFromUserInput(double normalized);
  // Asks for a redraw; with `push_to_plug` the value also goes to the plug-in as a
  // parameter change made in the editor.
  void MarkDirty(bool push_to_plug);
  void SetDirty() { dirty_ = true; }
  void ClearDirty() { dirty_ = false; }
  bool IsDirty() const { return dirty_; }

  double Value() const { return value_; }
  double DefaultValue() const { return default_value_; }
  int ParameterIndex() const { return parameter_index_; }
  const PixelRect& Rect() const { return rect_; }
  const PixelRect& TargetRect() const { return target_rect_; }
  const BlendMode& Blend() const { return blend_; }
  const TextStyle& Style() const { return text_style_; }
  IPlugBase* Plug() const { return plug_; }
  bool PromptDisabled() const { return disable_prompt_; }
  void SetPromptDisabled(bool disabled) { disable_prompt_ = disabled; }

  // Set by the graphics when the control is added.
  void AttachTo(IGraphics* graphics) { graphics_ = graphics; }
  IGraphics* Graphics() const { return graphics_; }

 protected:
  IPlugBase* plug_;
  PixelRect rect_;
  PixelRect target_rect_;
  int parameter_index_;
  double value_ = 0.0;
  double default_value_ = -1.0;  // none given yet
  BlendMode blend_;
  TextStyle text_style_;
  bool disable_prompt_ = true;
  bool dirty_ = true;
  IGraphics* graphics_ = nullptr;
};

}  // namespace plug
