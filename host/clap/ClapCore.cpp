/*
 * Wraps one effect, made from its description, behind calls that take parameter indices and plain
 * values and mostly report failure as false or an empty result. Parameter facts, text and values
 * come from plug_, while the choice flags and presets come from description_, so both must list
 * parameters in the same order. Values set here pass through SetPlain, which keeps stepped
 * parameters whole; state loads write to the effect directly and are rounded afterwards. Block
 * saves, block loads and presets hold the effect's state lock for their whole change.
 */
#include "host/clap/ClapCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "framework/plug/IPlugBase.h"

namespace plug {

namespace {

// A label of "-" marks a parameter without a unit.
std::string UnitOf(const PlugParameter& parameter) {
  const std::string& label = parameter.Label();
  return label == "-" ? std::string() : label;
}

}  // namespace

// The seam is kept by address, so it must outlive this object. If the constructor throws, the
// destructor does not run and never meets a null plug_.
ClapCore::ClapCore(const PluginDescription& description, HostSeam& seam)
    : description_(description), plug_(CreatePlug(description)) {
  // (The effect takes its parameters' values when it is made.)
  if (!plug_) throw std::runtime_error("not one of the module's plug-ins");
  plug_->SetHost(&seam);
}

// Takes the seam away while plug_ is still alive, since members are destroyed only after this
// body.
ClapCore::~ClapCore() { plug_->SetHost(nullptr); }

int ClapCore::ParameterCount() const { return plug_->ParameterCount(); }

// Returns the first match in index order, or -1 when no parameter has the id.
int ClapCore::IndexOfId(std::uint32_t id) const {
  for (int i = 0; i < plug_->ParameterCount(); ++i) {
    if (plug_->ParameterAt(i)->Id() == id) return i;
  }
  return -1;
}

// On false, facts may already be partly filled, as when copying the name throws after the id is
// set.
bool ClapCore::Describe(int index, ParameterFacts* facts) const {
  try {
    // Names and ranges are fixed once the effect is made: read without a lock.
    const PlugParameter* parameter = plug_->ParameterAt(index);
    if (parameter == nullptr || facts == nullptr) return false;
    facts->id = parameter->Id();
    facts->name = parameter->Name();
    facts->minimum = parameter->Minimum();
    facts->maximum = parameter->Maximum();
    facts->default_value = parameter->Default();
    facts->stepped = Stepped(index);
    return true;
  } catch (...) {
    return false;
  }
}

double ClapCore::PlainValue(int index) const {
  const PlugParameter* parameter = plug_->ParameterAt(index);
  return parameter != nullptr ? parameter->CurrentValue() : 0.0;  // an atomic read
}

bool ClapCore::Stepped(int index) const {
  return index >= 0 && index < description_.parameters.size() &&
         description_.parameters[index].IsChoice();
}

void ClapCore::SetPlain(int index, double plain) {
  // Halves round away from zero: 2.5 on a stepped parameter is set as 3.
  plug_->SetParameterPlain(index, Stepped(index) ? std::round(plain) : plain);
}

void ClapCore::SetBypassed(bool bypassed) { plug_->SetBypassed(bypassed); }

bool ClapCore::Bypassed() const { return plug_->Bypassed(); }

std::string ClapCore::Text(int index, double plain) const {
  try {
    const PlugParameter* parameter = plug_->ParameterAt(index);
    // NaN is turned away first because std::clamp would hand it back unchanged.
    if (parameter == nullptr || std::isnan(plain)) return std::string();
    if (Stepped(index)) plain = std::round(plain);
    std::string text =
        parameter->FormatParamValue(std::clamp(plain, parameter->Minimum(), parameter->Maximum()));
    const std::string unit = UnitOf(*parameter);
    if (!unit.empty()) text += " " + unit;
    return text;
  } catch (...) {
    return std::string();
  }
}

// Writes to plain only on success; text beyond the range gives the nearest end of it.
bool ClapCore::Parse(int index, const char* text, double* plain) const {
  if (text == nullptr || plain == nullptr) return false;
  try {
    const PlugParameter* parameter = plug_->ParameterAt(index);
    double value = 0.0;
    if (parameter == nullptr || !parameter->ParseText(text, &value)) return false;
    *plain = std::clamp(value, parameter->Minimum(), parameter->Maximum());
    return true;
  } catch (...) {
    return false;
  }
}

bool ClapCore::SaveBlock(StateChunk& block) const {
  try {
    PluginLockGuard guard(plug_->StateLock());
    block.Clear();
    // The size check holds a save to the same length LoadBlock insists on.
    return plug_->SaveState(block) && block.Size() == BlockBytes();
  } catch (...) {
    return false;
  }
}

bool ClapCore::LoadBlock(const StateChunk& block) {
  if (block.Size() != BlockBytes()) return false;
  try {
    // A trial pass over the whole block before anything is set, so an infinite or NaN value near
    // the end cannot leave the effect half loaded. GetDouble returns the next position, or a
    // negative one on failure.
    for (int position = 0; position < block.Size();) {
      double value = 0.0;
      position = block.GetDouble(&value, position);
      if (position < 0 || !std::isfinite(value)) return false;
    }
    PluginLockGuard guard(plug_->StateLock());
    if (plug_->LoadState(block, 0) < 0) return false;
    plug_->RefreshControls();
    // Comes after LoadState because it reads back the values just loaded.
    RoundSteppedValues();
    return true;
  } catch (...) {
    return false;
  }
}

bool ClapCore::SaveCodecState(StateChunk& state) const { return plug_->SaveFullState(state); }

bool ClapCore::LoadCodecState(const StateChunk& state) {
  if (!plug_->LoadFullState(state)) return false;
  RoundSteppedValues();
  return true;
}

// A stored state may hold a stepped parameter between its whole values (one
// edited by hand, or damaged): it takes the whole value hosts are shown.
void ClapCore::RoundSteppedValues() {
  for (int i = 0; i < ParameterCount(); ++i) {
    const double value = PlainValue(i);
    // SetPlain does the rounding, so a stored 1.5 becomes 2; values already whole are not set
    // again.
    if (Stepped(i) && value != std::round(value)) SetPlain(i, value);
  }
}

bool ClapCore::LoadFactoryPreset(int index) {
  if (index < 0 || index >= description_.presets.size()) return false;
  try {
    const PresetDescription& preset = description_.presets[index];
    // Under the state lock, so that a state saved meanwhile holds the preset whole.
    PluginLockGuard guard(plug_->StateLock());
    for (int i = 0; i < description_.parameters.size(); ++i) {
      const ParameterDescription& parameter = description_.parameters[i];
      // Parameters the preset does not name go to their defaults, so nothing of the previous sound
      // remains. If an id is named twice, the last value wins.
      double value = parameter.default_value;
      for (const PresetValue& named : preset.values) {
        if (named.id == parameter.id) value = named.value;
      }
      SetPlain(i, value);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool ClapCore::Configure(double sample_rate, std::uint32_t max_frames) {
  if (!AcceptedSampleRate(sample_rate) || max_frames < 1) {
    return false;
  }
  try {
    plug_->SetSampleRate(sample_rate);
    // Capped so the cast cannot turn negative: 3000000000 frames become 2147483647.
    plug_->SetBlockSize(static_cast<int>(std::min<std::uint32_t>(max_frames, INT32_MAX)));
    // Last, so that the reset happens with the new rate and block size in place.
    plug_->ResetFromHost();
    return true;
  } catch (...) {
    return false;
  }
}

void ClapCore::SetActive(bool active) { plug_->ActivateFromHost(active, /*reset_when_off=*/false); }

void ClapCore::SetOfflineProcessing(bool offline) { plug_->SetOfflineProcessing(offline); }

void ClapCore::Reset() { plug_->ResetFromHost(); }

void ClapCore::Process(float** inputs, float** outputs, int frames) {
  plug_->ProcessFloat(inputs, outputs, frames, /*accumulate=*/false);
}

void ClapCore::Process(double** inputs, double** outputs, int frames) {
  plug_->ProcessDouble(inputs, outputs, frames);
}

PlugEditor* ClapCore::Editor() { return plug_->Editor(); }

PlugEditor* ClapCore::ExistingEditor() { return plug_->ExistingEditor(); }

bool ClapCore::HasEditor() const { return plug_->HasEditor(); }

// Not the StateLock that SaveBlock, LoadBlock and LoadFactoryPreset take; none of the methods
// above takes this one itself.
PluginLock& ClapCore::Lock() { return plug_->Lock(); }

}  // namespace plug
