/*
 * Forwards the module's calls to one owned plug-in object, which holds the parameter, processing
 * and editor state. The constructor gives it the rate and piece size, Start resets and then
 * activates it, and Stop deactivates it. Editor calls go through the plug-in's editor and yield
 * zero, false or nothing when there is none.
 */
#include "host/lv2/Lv2Core.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "framework/plug/IPlugBase.h"
#include "framework/plug/PlugEditor.h"

namespace lv2 {

Lv2Core::Lv2Core(std::unique_ptr<plug::IPlugBase> plug, double rate, int max_piece)
    : plug_(std::move(plug)) {
  if (!plug_) throw std::runtime_error("no effect");
  // The rate and piece size go in before the parameters are announced and the reset, so both steps
  // run with them in place.
  plug_->SetSampleRate(rate);
  plug_->SetBlockSize(max_piece);
  plug_->NotifyAllParameters();
  plug_->ResetFromHost();
}

Lv2Core::~Lv2Core() {
  if (plug_) {
    // The window closes first, then the seam is detached, both while plug_ still exists: members
    // are destroyed only after this body.
    CloseEditor();
    plug_->SetHost(nullptr);
  }
}

const plug::PluginDescription& Lv2Core::Description() const { return plug_->Description(); }

int Lv2Core::ParameterCount() const { return plug_->ParameterCount(); }

int Lv2Core::PresetCount() const { return plug_->PresetCount(); }

Lv2Core::Preset Lv2Core::PresetInfo(int index) {
  const plug::PresetSlot* slot = plug_->PresetAt(index);
  // Selecting changes the current parameter values, which the loop below reads back; the preset
  // stays selected afterwards.
  if (slot == nullptr || !plug_->SelectPreset(index)) throw std::out_of_range("preset index");
  Preset preset{slot->name, {}};
  for (int i = 0; i < ParameterCount(); ++i) preset.values.push_back(Plain(i));
  return preset;
}

void Lv2Core::SetPlain(int index, double plain) { plug_->SetParameterPlain(index, plain); }

double Lv2Core::Plain(int index) const {
  const plug::PlugParameter* parameter = plug_->ParameterAt(index);
  // An index without a parameter reads as 0.0, which a real parameter may also hold.
  return parameter != nullptr ? parameter->CurrentValue() : 0.0;
}

void Lv2Core::Start() {
  plug_->ResetFromHost();
  plug_->ActivateFromHost(true);  // waits for the gain table, as every format's activation
}

void Lv2Core::Stop() { plug_->ActivateFromHost(false); }

void Lv2Core::SetOfflineProcessing(bool offline) { plug_->SetOfflineProcessing(offline); }

void Lv2Core::Process(const float* const* inputs, float* const* outputs, int frames) {
  // The core reads its inputs only; it takes the arrays as the other formats pass them.
  plug_->ProcessFloat(const_cast<float**>(inputs), const_cast<float**>(outputs), frames,
                      /*accumulate=*/false);
}

void Lv2Core::ReadMeters(double* values, int count) { plug_->ReadMetersFromHost(values, count); }

void Lv2Core::ShowMeters(const double* values, int count, int frames) {
  plug_->MetersFromHost(values, count, frames);
}

void Lv2Core::SetHostSeam(plug::HostSeam* seam) { plug_->SetHost(seam); }

bool Lv2Core::HasEditor() const { return plug_->HasEditor(); }

int Lv2Core::EditorWidth() const {
  plug::PlugEditor* editor = plug_->Editor();
  return editor != nullptr ? editor->Width() : 0;
}

int Lv2Core::EditorHeight() const {
  plug::PlugEditor* editor = plug_->Editor();
  return editor != nullptr ? editor->Height() : 0;
}

bool Lv2Core::OpenEditor(unsigned long parent_window) {
  plug::PlugEditor* editor = plug_->Editor();
  // The window id is carried in the pointer's value; it is not an address to dereference.
  return editor != nullptr &&
         editor->OpenWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(parent_window)));
}

void Lv2Core::CloseEditor() {
  // EditorOpen has just found the editor non-null, so this second lookup goes unchecked.
  if (EditorOpen()) plug_->ExistingEditor()->CloseWindow();
}

bool Lv2Core::EditorOpen() const {
  plug::PlugEditor* editor = plug_->ExistingEditor();
  return editor != nullptr && editor->IsWindowOpen();
}

void Lv2Core::EditorIdle() {
  if (EditorOpen()) plug_->ExistingEditor()->Idle();
}

}  // namespace lv2
