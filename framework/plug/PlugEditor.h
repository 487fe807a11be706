#pragma once

#include <memory>

namespace plug {

class IPlugBase;

// What the framework core knows of an editor. Made on the interface thread when a
// host first asks for it (IPlugBase::Editor) and used on that thread only, except
// SetParameterFromPlug. The graphics layer's IGraphics
// implements it; the core owns the attached editor and keeps its controls in
// step with the parameters. Window handling is reached through the same object
// by the adapters, as their host's editor calls arrive.
class PlugEditor {
 public:
  virtual ~PlugEditor() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Moves every control bound to the parameter to the normalised value, without
  // telling the plug-in (the change came from it). Any thread, the audio thread
  // included: it must neither block nor allocate (from another thread than the
  // interface thread it may only note the value for the next redraw).
  virtual void SetParameterFromPlug(int parameter_index, double normalized) = 0;

  // Window handling, called on the host's user-interface thread. `parent` is
  // the host's native parent window: an X11 Window id on Linux, an HWND on
  // Windows. OpenWindow answers whether the window opened.
  virtual bool OpenWindow(void* parent) = 0;
  virtual void CloseWindow() = 0;
  virtual bool IsWindowOpen() const = 0;
  // Handles pending window events and redraws dirty controls (the host's idle
  // call or timer).
  virtual void Idle() = 0;
  // A descriptor a host run loop can watch for window events, or -1.
  virtual int EventFd() const { return -1; }
};

// Builds an editor for `plug` (interface thread); null when there is none.
class PlugEditor;
using EditorMaker = std::unique_ptr<PlugEditor> (*)(IPlugBase& plug);

}  // namespace plug
