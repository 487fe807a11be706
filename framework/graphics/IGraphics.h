#pragma once

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "BitmapStrip.h"
#include "BlendMode.h"
#include "EditorWindow.h"
#include "IControl.h"
#include "KeyInput.h"
#include "ModuleResources.h"
#include "MouseModifiers.h"
#include "PixelBuffer.h"
#include "PixelRect.h"
#include "TextRenderer.h"
#include "TextStyle.h"
#include "ValueEntry.h"
#include "framework/plug/ChangeFlags.h"
#include "framework/plug/PlugEditor.h"

namespace plug {

class IPlugBase;
class PlugParameter;

// The editor: a pixel buffer of the editor's size, a background image, the
// controls in the order added, and the mouse, keyboard and redraw logic between
// them. Platform neutral; a native window (EditorWindow) shows the pixels and feeds
// the input in. Threads: everything runs on the interface thread (the one that
// made the editor) and takes none of the plug-in's locks. The controls are the
// editor's own snapshot of the parameters: values the plug-in reports from other
// threads (SetParameterFromPlug, any thread) wait in atomics until the interface
// thread next idles or draws; readouts read the parameters' atomic values.
class IGraphics : public PlugEditor {
 public:
  static constexpr int kDefaultFps = 25;

  IGraphics(IPlugBase& plug, int width, int height, const ModuleResources& resources,
            int fps = kDefaultFps);
  ~IGraphics() override;

  // ---- Building the editor ----
  // The image of `id` becomes the background (drawn first, under every control).
  bool SetBackground(int id, const char* name);
  // Loads the image of `id` as a strip of `frames` frames; an invalid strip (null
  // image) when the resource is missing or not a readable PNG.
  BitmapStrip LoadBitmapStrip(int id, const char* name, int frames, bool horizontal = false);
  // Takes ownership; answers the control's position in the drawing order.
  int AddControl(std::unique_ptr<IControl> control);
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  IControl* ControlAt(int index);

  // ---- Drawing, for controls (clipped to the region being redrawn) ----
  // Frame `frame` (1-based, clamped) of the strip with its top-left corner at the
  // rectangle's, cut to the rectangle.
  bool DrawBitmapFrame(const BitmapStrip& strip, const PixelRect& rect, int frame,
                       const BlendMode& blend);
  bool DrawTextInRect(const TextStyle& style, const std::string& text, const PixelRect& rect,
                      bool measure_only, PixelRect* extent = nullptr);
  void FillRect(const PixelRect& rect, uint32_t argb);

  // ---- The value entry ----
  // Opens the text field over `rect` to type the parameter's value; replaces an
  // entry already open. Ignored without a parameter.
  void OpenValueEntry(IControl* control, PlugParameter* parameter, const PixelRect& rect);
  const ValueEntry* ActiveValueEntry() const { return entry_.get(); }
  void CloseValueEntry();

  // ---- Input, in editor coordinates (from the window, or synthesised) ----
  void OnMouseDown(int x, int y, const MouseModifiers& modifiers);
  void OnMouseUp(int x, int y, const MouseModifiers& modifiers);
  // Movement with a button held: goes to the control the press captured.
  void OnMouseDrag(int x, int y, const MouseModifiers& modifiers);
  void OnMouseDoubleClick(int x, int y, const MouseModifiers& modifiers);
  void OnMouseWheel(int x, int y, const MouseModifiers& modifiers, double delta);
  // False when no entry took the key.
  bool OnKey(const KeyInput& key);
  const IControl* CapturedControl() const { return captured_; }

  // A control's value changed by the user: to the plug-in as an editor change,
  // inside one host gesture while the control holds the mouse.
  void ControlValueFromUser(IControl& control);

  // ---- Rendering ----
  // Draws the whole editor into the pixel buffer.
  const PixelBuffer& RenderAll();
  // Redraws what is dirty (controls, entry, closed entry's area), each group of
  // overlapping dirty rectangles on its own (DirtyRegions); answers the smallest
  // rectangle around them, empty when nothing was dirty.
  PixelRect RedrawDirty();
  // The rectangles the last RedrawDirty drew, none overlapping another.
  const std::vector<PixelRect>& DirtyRegions() const { return dirty_regions_; }
  // One editor frame at `now`: the values other threads reported, every control's
  // OnFrame, then RedrawDirty. What Idle runs at the frame rate; tests and tools run
  // it with times of their own.
  PixelRect RenderFrame(std::chrono::steady_clock::time_point now);
  // Whether the editor is being shown: the window's open and close set it, an
  // offscreen user may set it itself. The controls hear of each change (OnShown).
  void SetShown(bool shown);
  bool Shown() const { return shown_; }
  const PixelBuffer& Pixels() const { return pixels_; }
  int FramesPerSecond() const { return fps_; }

  IPlugBase& Plug() { return plug_; }
  TextRenderer& Text() { return text_; }

  // ---- PlugEditor ----
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Any thread: on the interface thread the controls move at once; from others
  // the change is noted, and when the interface thread next idles or draws the
  // controls take the parameter's value as it is then.
  void SetParameterFromPlug(int parameter_index, double normalized) override;
  bool OpenWindow(void* parent) override;
  void CloseWindow() override;
  bool IsWindowOpen() const override { return window_ != nullptr; }
  // Handles the window's events, then redraws dirty controls at most `fps` times a
  // second and shows them.
  void Idle() override;
  int EventFd() const override;

 private:
  // The decoded image, shared by every editor of the process; null when missing.
  std::shared_ptr<const PixelBuffer> LoadImage(int id, const char* name) const;
  IControl* ControlHitAt(int x, int y);
  void EndGesture();
  void Redraw(const PixelRect& region);
  void MoveControls(int parameter_index, double normalized);
  // Moves the controls to the values other threads reported since the last call.
  void TakeIncomingValues();

  IPlugBase& plug_;
  const int width_;
  const int height_;
  const ModuleResources resources_;
  const int fps_;
  PixelBuffer pixels_;
  std::shared_ptr<const PixelBuffer> background_;
  // Images of strips: kept here, referred to by the strips.
  std::vector<std::shared_ptr<const PixelBuffer>> images_;
  std::vector<std::unique_ptr<IControl>> controls_;
  TextRenderer text_;
  PixelRect clip_;
  PixelRect pending_region_;
  std::vector<PixelRect> dirty_regions_;
  bool shown_ = false;

  std::unique_ptr<ValueEntry> entry_;
  bool entry_dirty_ = false;

  IControl* captured_ = nullptr;
  bool gesture_open_ = false;
  int last_x_ = 0;
  int last_y_ = 0;

  const std::thread::id owner_;
  // Parameters other threads changed; the controls take their current values.
  ChangeFlags incoming_;

  std::unique_ptr<EditorWindow> window_;
  std::chrono::steady_clock::time_point last_frame_{};
};

// The framework's editor constructor: an editor of the size for the plug-in, loading
// its images from the module's resources.
std::unique_ptr<IGraphics> CreateGraphics(IPlugBase& plug, int width, int height,
                                          const ModuleResources& resources,
                                          int fps = IGraphics::kDefaultFps);

}  // namespace plug
