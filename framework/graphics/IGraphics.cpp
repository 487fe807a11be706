/*
 * Keeps the editor's picture in a pixel buffer, redraws the parts that changed, and carries mouse
 * and key input to the controls and their values on to the plug-in. Controls, a closed text field
 * and a new background leave dirty marks; a frame gathers these into separate regions, redraws
 * each under a clip and presents it to the window. Changes from other threads only raise a flag
 * per parameter, which the interface thread takes before it draws. The captured control, the open
 * gesture and the open entry together decide where input goes.
 */
#include "framework/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/graphics/SharedImages.h"
#include "framework/plug/Diagnostics.h"
#include "framework/plug/IPlugBase.h"

namespace plug {

std::unique_ptr<IGraphics> CreateGraphics(IPlugBase& plug, int width, int height,
                                          const ModuleResources& resources, int fps) {
  return std::make_unique<IGraphics>(plug, width, height, resources, fps);
}

// The initialisers rely on the declaration order in the class: the buffer needs the clamped size,
// and the clip needs the buffer. Keeping the frame rate within 1 to 1000 also keeps the division
// in Idle away from zero. The constructing thread becomes the interface thread.
IGraphics::IGraphics(IPlugBase& plug, int width, int height, const ModuleResources& resources,
                     int fps)
    : plug_(plug),
      width_(std::max(1, width)),
      height_(std::max(1, height)),
      resources_(resources),
      fps_(std::clamp(fps, 1, 1000)),
      pixels_(width_, height_),
      clip_(pixels_.Bounds()),
      owner_(std::this_thread::get_id()),
      incoming_(plug.ParameterCount()) {}

IGraphics::~IGraphics() {
  CloseWindow();
  // CloseWindow reports a hidden editor only if there was a window, so this covers an offscreen
  // user who set the shown state. The controls still exist here and can be told.
  SetShown(false);
}

// ---------------------------------------------------------------- building

std::shared_ptr<const PixelBuffer> IGraphics::LoadImage(int id, const char* name) const {
  if (!HasExtension(name, "png")) return nullptr;
  const EmbeddedResource* resource = resources_.Find(id);
  return resource != nullptr ? SharedImage(*resource) : nullptr;
}

bool IGraphics::SetBackground(int id, const char* name) {
  std::shared_ptr<const PixelBuffer> image = LoadImage(id, name);
  // A failed load leaves the earlier background in place.
  if (!image) return false;
  background_ = std::move(image);
  pending_region_ = pixels_.Bounds();
  return true;
}

BitmapStrip IGraphics::LoadBitmapStrip(int id, const char* name, int frames, bool horizontal) {
  std::shared_ptr<const PixelBuffer> image = LoadImage(id, name);
  if (!image) return {};
  BitmapStrip strip;
  strip.image = image.get();
  strip.width = image->Width();
  strip.height = image->Height();
  // At least one frame, because the frame sizes are found by dividing by this count.
  strip.frames = std::max(1, frames);
  strip.frames_horizontal = horizontal;
  // The strip holds only a plain pointer; this shared reference keeps the image alive for as long
  // as the graphics exists.
  images_.push_back(std::move(image));
  return strip;
}

int IGraphics::AddControl(std::unique_ptr<IControl> control) {
  if (!control) return -1;
  control->AttachTo(this);
  control->SetDirty();
  controls_.push_back(std::move(control));
  return static_cast<int>(controls_.size()) - 1;
}

IControl* IGraphics::ControlAt(int index) {
  if (index < 0 || index >= ControlCount()) return nullptr;
  return controls_[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------- drawing

bool IGraphics::DrawBitmapFrame(const BitmapStrip& strip, const PixelRect& rect, int frame,
                                const BlendMode& blend) {
  if (!strip.Valid()) return false;
  frame = std::clamp(frame, 1, strip.frames);
  PixelRect source;
  if (strip.frames_horizontal) {
    source = {(frame - 1) * strip.width / strip.frames, 0, frame * strip.width / strip.frames,
              strip.height};
  } else {
    // Multiplying before dividing spreads the remainder over the frames: 100 rows in 3 frames give
    // rows 0 to 33, 33 to 66 and 66 to 100, so none is lost.
    source = {0, (frame - 1) * strip.height / strip.frames, strip.width,
              frame * strip.height / strip.frames};
  }
  // Cut to the rectangle: never more than it holds.
  source.right = std::min(source.right, source.left + rect.Width());
  source.bottom = std::min(source.bottom, source.top + rect.Height());
  pixels_.Blit(*strip.image, source, rect.left, rect.top, blend, clip_.Intersection(rect));
  return true;
}

bool IGraphics::DrawTextInRect(const TextStyle& style, const std::string& text,
                               const PixelRect& rect, bool measure_only, PixelRect* extent) {
  return text_.Draw(pixels_, style, text, rect, clip_, measure_only, extent);
}

void IGraphics::FillRect(const PixelRect& rect, uint32_t argb) { pixels_.Fill(rect, argb, clip_); }

void IGraphics::Redraw(const PixelRect& area) {
  const PixelRect region = area.Intersection(pixels_.Bounds());
  if (region.HasNoArea()) return;
  clip_ = region;
  // Under a control that paints all of the region, the ground would be painted over.
  bool covered = false;
  // One opaque control has to contain the whole region by itself; two that cover half each do not
  // count, and the ground is then drawn as usual.
  for (auto& control : controls_)
    covered |= control->Opaque() && control->Rect().Intersection(region) == region;
  if (!covered) {
    // Opaque black goes first, so that pixels the background leaves out or lets through do not
    // keep their old contents.
    pixels_.Fill(region, 0xFF000000u, region);
    if (background_)
      pixels_.Blit(*background_, region, region.left, region.top, BlendMode{}, region);
  }
  for (auto& control : controls_) {
    if (control->Rect().Intersects(region)) {
      control->Draw(*this);
      control->ClearDirty();
    }
  }
  // Drawn last, so the text field lies over all the controls.
  if (entry_ && entry_->Rect().Intersects(region)) entry_->Draw(*this);
  clip_ = pixels_.Bounds();
}

const PixelBuffer& IGraphics::RenderAll() {
  TakeIncomingValues();
  Redraw(pixels_.Bounds());
  // Redraw clears only the controls it drew; this also clears those lying outside the buffer.
  for (auto& control : controls_) control->ClearDirty();
  pending_region_ = {};
  entry_dirty_ = false;
  return pixels_;
}

namespace {

// `rect` into `regions`, merged with every region it overlaps (and they with
// each other), so that no two regions overlap.
void AddRegion(std::vector<PixelRect>& regions, PixelRect rect) {
  if (rect.HasNoArea()) return;
  // The scan restarts after each merge because the grown rectangle may reach a region already
  // passed. Take regions x 12-18, y 0-4 and x 5-20, y 5-30, and add x 0-10, y 0-10: it misses the
  // first and overlaps the second, but their union, x 0-20, y 0-30, covers the first. Each restart
  // removes a region, so the loop ends.
  for (size_t i = 0; i < regions.size();) {
    if (regions[i].Intersects(rect)) {
      rect = rect.Union(regions[i]);
      regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;
    } else {
      ++i;
    }
  }
  regions.push_back(rect);
}

}  // namespace

PixelRect IGraphics::RedrawDirty() {
  TakeIncomingValues();
  dirty_regions_.clear();
  const PixelRect bounds = pixels_.Bounds();
  AddRegion(dirty_regions_, pending_region_.Intersection(bounds));
  for (auto& control : controls_)
    if (control->IsDirty()) AddRegion(dirty_regions_, control->Rect().Intersection(bounds));
  if (entry_ && entry_dirty_) AddRegion(dirty_regions_, entry_->Rect().Intersection(bounds));
  // Reset before the drawing, so that an area reported while controls draw is kept for the next
  // pass.
  pending_region_ = {};
  entry_dirty_ = false;
  // Dirty controls outside the editor have nothing to show.
  for (auto& control : controls_)
    if (control->IsDirty() && control->Rect().Intersection(bounds).HasNoArea()) control->ClearDirty();
  PixelRect around;
  for (const PixelRect& region : dirty_regions_) {
    Redraw(region);
    around = around.Union(region);
  }
  return around;
}

PixelRect IGraphics::RenderFrame(std::chrono::steady_clock::time_point now) {
  TakeIncomingValues();
  // Runs before the dirty controls are gathered, so a control that marks itself here is drawn in
  // this same frame.
  for (auto& control : controls_) control->OnFrame(now);
  return RedrawDirty();
}

void IGraphics::SetShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  for (auto& control : controls_) control->OnShown(shown);
}

// ---------------------------------------------------------------- value entry

void IGraphics::OpenValueEntry(IControl* control, PlugParameter* parameter, const PixelRect& rect) {
  if (control == nullptr || parameter == nullptr) return;
  int index = -1;
  for (int i = 0; i < plug_.ParameterCount(); ++i)
    if (plug_.ParameterAt(i) == parameter) index = i;
  // A parameter that is not one of this plug-in's opens nothing, and an entry already open stays
  // as it was.
  if (index < 0) return;
  if (entry_) CloseValueEntry();
  entry_ = std::make_unique<ValueEntry>(*control, index, rect,
                                        parameter->FormatParamValue(parameter->CurrentValue()),
                                        control->Style());
  entry_dirty_ = true;
  if (window_) window_->TakeKeyboardFocus();
}

void IGraphics::CloseValueEntry() {
  if (!entry_) return;
  // The field may reach beyond its control, so its own area is queued for redrawing too. Both this
  // and the control are read from the entry, hence before it is destroyed.
  pending_region_ = pending_region_.Union(entry_->Rect());
  entry_->Control().SetDirty();
  entry_.reset();
  entry_dirty_ = false;
  if (window_) window_->ReturnKeyboardFocus();
}

// ---------------------------------------------------------------- input

IControl* IGraphics::ControlHitAt(int x, int y) {
  // The last added is on top.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if ((*it)->IsHit(x, y)) return it->get();
  return nullptr;
}

// Needs the captured control to name the parameter, so callers run this before they clear or
// replace `captured_`; otherwise the host would get a begin without its end.
void IGraphics::EndGesture() {
  if (gesture_open_ && captured_ != nullptr) plug_.EndEditFromEditor(captured_->ParameterIndex());
  gesture_open_ = false;
}

void IGraphics::OnMouseDown(int x, int y, const MouseModifiers& modifiers) {
  if (entry_) {
    // A click outside the field cancels it; the click does nothing else.
    if (!entry_->Rect().Contains(x, y)) CloseValueEntry();
    return;
  }
  // Closes a gesture left open by a press whose release never arrived.
  EndGesture();
  captured_ = ControlHitAt(x, y);
  last_x_ = x;
  last_y_ = y;
  if (captured_ == nullptr) return;
  captured_->OnPress(x, y, modifiers);
  // A press that opened the value entry is no drag.
  if (entry_) {
    EndGesture();
    captured_ = nullptr;
  }
}

void IGraphics::OnMouseUp(int x, int y, const MouseModifiers& modifiers) {
  if (captured_ == nullptr) return;
  // The release is handled first, so that a value it sends still falls inside the gesture.
  captured_->OnRelease(x, y, modifiers);
  EndGesture();
  captured_ = nullptr;
}

void IGraphics::OnMouseDrag(int x, int y, const MouseModifiers& modifiers) {
  if (captured_ == nullptr) return;
  // Steps are measured from the previous event, not from the press: a press at (10, 50), then
  // drags to (10, 47) and (12, 47), give (0, -3) and (2, 0).
  const int dx = x - last_x_, dy = y - last_y_;
  last_x_ = x;
  last_y_ = y;
  if (dx != 0 || dy != 0) captured_->OnDrag(x, y, dx, dy, modifiers);
}

void IGraphics::OnMouseDoubleClick(int x, int y, const MouseModifiers& modifiers) {
  if (entry_) {
    if (!entry_->Rect().Contains(x, y)) CloseValueEntry();
    return;
  }
  EndGesture();
  // With nothing captured, a value set by the double click goes to the plug-in without opening a
  // gesture, and drags are ignored until the next press.
  captured_ = nullptr;
  if (IControl* control = ControlHitAt(x, y)) control->OnDoubleClick(x, y, modifiers);
}

void IGraphics::OnMouseWheel(int x, int y, const MouseModifiers& modifiers, double delta) {
  // The wheel is ignored during a drag or while a value is being typed.
  if (entry_ || captured_ != nullptr) return;
  if (IControl* control = ControlHitAt(x, y)) control->OnWheel(x, y, modifiers, delta);
}

bool IGraphics::OnKey(const KeyInput& key) {
  if (!entry_) return false;
  if (entry_->OnKey(key, plug_) == ValueEntry::Outcome::kEditing)
    entry_dirty_ = true;
  else
    CloseValueEntry();
  // True also for the key that closed the entry, so the caller does not treat it as unused.
  return true;
}

void IGraphics::ControlValueFromUser(IControl& control) {
  const int index = control.ParameterIndex();
  if (index < 0) return;
  // The gesture opens at the first value sent, not at the press, so a click that changes nothing
  // produces no begin and end. Changes from a control without the mouse go out with no gesture.
  if (&control == captured_ && !gesture_open_) {
    plug_.BeginEditFromEditor(index);
    gesture_open_ = true;
  }
  // Other controls of the same parameter follow.
  for (auto& other : controls_)
    if (other.get() != &control && other->ParameterIndex() == index)
      other->SetValueFromPlug(control.Value());
  plug_.SetParameterFromEditor(index, control.Value());
}

// Off the interface thread `normalized` is dropped and only the index is noted; the value is read
// from the parameter later. If it goes to 0.2 and then 0.7 before the next idle, the controls move
// straight to 0.7.
void IGraphics::SetParameterFromPlug(int parameter_index, double normalized) {
  if (std::this_thread::get_id() == owner_) {
    MoveControls(parameter_index, normalized);
    return;
  }
  // From another thread: noted for the interface thread.
  if (plug_.ParameterAt(parameter_index) != nullptr) incoming_.Raise(parameter_index);
}

void IGraphics::MoveControls(int parameter_index, double normalized) {
  for (auto& control : controls_)
    if (control->ParameterIndex() == parameter_index) control->SetValueFromPlug(normalized);
}

void IGraphics::TakeIncomingValues() {
  incoming_.TakeEach([this](int index) {
    // The parameter needs no null check, because an index is raised only after ParameterAt has
    // found it.
    MoveControls(index, plug_.ParameterAt(index)->GetNormalized());
  });
}

// ---------------------------------------------------------------- window

bool IGraphics::OpenWindow(void* parent) {
  try {
    CloseWindow();
    std::unique_ptr<EditorWindow> window = CreateEditorWindow();
    if (!window || !window->Open(parent, *this)) return false;
    // Stored only once the window has opened, so a failed attempt leaves IsWindowOpen false.
    window_ = std::move(window);
    SetShown(true);
    RenderAll();
    window_->Present(pixels_.Bounds());
    last_frame_ = std::chrono::steady_clock::now();
    return true;
  } catch (...) {
    plug::diagnostics::ReportCurrentException("IGraphics::OpenWindow");
    window_.reset();
    SetShown(false);
    return false;
  }
}

void IGraphics::CloseWindow() {
  try {
    EndGesture();
    captured_ = nullptr;
    // Has to come before the window goes, since closing the entry gives the keyboard back through
    // it.
    CloseValueEntry();
    if (window_) {
      window_->Close();
      window_.reset();
      SetShown(false);
    }
  } catch (...) {
    plug::diagnostics::ReportCurrentException("IGraphics::CloseWindow");
  }
}

void IGraphics::Idle() {
  try {
    if (!window_) return;
    TakeIncomingValues();
    window_->ProcessEvents();
    // Handling the events may have closed the window.
    if (!window_) return;
    const auto now = std::chrono::steady_clock::now();
    // Events are handled on every call, drawing only once per period: 25 frames a second make it
    // 40000 microseconds.
    if (now - last_frame_ < std::chrono::microseconds(1000000 / fps_)) return;
    last_frame_ = now;
    RenderFrame(now);
    // Presented one by one rather than as the rectangle around them, so two small changes in
    // opposite corners do not copy everything between.
    for (const PixelRect& region : dirty_regions_) window_->Present(region);
  } catch (...) {
    plug::diagnostics::ReportCurrentException("IGraphics::Idle");
  }
}

int IGraphics::EventFd() const { return window_ ? window_->EventFd() : -1; }

}  // namespace plug
