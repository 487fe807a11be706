/*
 * Carries parameter values, presets, saved state and audio between a host, an editor and the
 * effect. A parameter change is stored at once; while processing is active it is only flagged, and
 * the next block tells the effect, otherwise the effect hears of it directly under lock_. Presets
 * and states are guarded by state_lock_, which some methods take again while holding it. Where
 * both locks are needed, state_lock_ comes first; the audio path already holds lock_ and therefore
 * only tries the other. Audio is handed to the effect in pieces no longer than the scratch arrays,
 * which also stand in for missing channels.
 */
#include "framework/plug/IPlugBase.h"
#include "framework/plug/SampleLoops.h"
#include "framework/plug/SubnormalFlush.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/ParameterCodec.h"
#include "framework/plug/SampleRateRange.h"

namespace plug {

namespace {

// SelectPreset also searches the slot names for this text when it numbers a new preset, so
// changing it restarts the count beside names stored earlier.
constexpr const char* kUserPresetName = "user preset";
constexpr const char* kFilledPresetName = "Empty";

// Normalised values from hosts and the editor: into [0, 1]; false for NaN.
bool UsableNormalized(double* normalized) {
  // Tested before the clamp, because NaN compares false with both bounds and std::clamp would hand
  // it back unchanged. Infinities need no test: they end at 0 or 1.
  if (std::isnan(*normalized)) return false;
  *normalized = std::clamp(*normalized, 0.0, 1.0);
  return true;
}

std::string PresetName(const char* name) {
  // Null gives an empty name. A longer text is cut at kMaxPresetNameLength, and no character
  // beyond that is read, so it need not be terminated within the limit.
  if (name == nullptr) return std::string();
  return std::string(name, strnlen(name, kMaxPresetNameLength));
}

// One text about parameter `index` (the definitions are constant, the value an
// atomic: no lock); empty for an index out of range or when building the text throws.
template <typename Describe>
std::string DescribeParameter(const IPlugBase& owner, int index, Describe describe) {
  try {
    const PlugParameter* parameter = owner.ParameterAt(index);
    return parameter != nullptr ? describe(*parameter) : std::string();
  } catch (...) {
    diagnostics::ReportCurrentException("DescribeParameter");
    return std::string();
  }
}

// Whether a scanned codec state holds the bypass switch on (the last pair wins).
bool BypassPairOf(const StateChunk& state, const codec::Extent& extent) {
  // Starts at off, so a state without a bypass pair switches the bypass off when LoadFullState
  // applies the result.
  bool bypassed = false;
  for (std::uint32_t k = 0; k < extent.count; ++k) {
    const codec::Pair pair = codec::PairAt(state, extent, k);
    if (pair.id == codec::kBypassId) bypassed = pair.value >= 0.5;
  }
  return bypassed;
}

}  // namespace

// Several members take their size from parameters_ and channels_, so those two have to be declared
// ahead of them in the class: members are initialised in declaration order, whatever the order
// here. The scratch is built without a lock, as no other thread can know the object yet.
IPlugBase::IPlugBase(const PluginDescription& description, EditorMaker make_editor)
    : description_(description),
      make_editor_(make_editor),
      channels_(ChannelCount(description.inputs), ChannelCount(description.outputs)),
      parameters_(static_cast<size_t>(description.parameters.size())),
      pending_(static_cast<int>(parameters_.size())),
      presets_(static_cast<size_t>(description.presets.size() +
                                   std::max(0, description.empty_preset_slots))),
      input_connected_(static_cast<size_t>(channels_.MaxInputs()), 1),
      output_connected_(static_cast<size_t>(channels_.MaxOutputs()), 1),
      editor_gesture_open_(parameters_.size(), false) {
  DefineFromDescription();
  BuildScratch(kInitialBlockSize, nullptr);
}

// Defines the parameters first, since each preset starts from their defaults and is clamped by
// their ranges. The described presets take the first slots; the empty slots behind them stay
// uninitialised until a later call fills them.
void IPlugBase::DefineFromDescription() {
  for (size_t i = 0; i < parameters_.size(); ++i) {
    const ParameterDescription& d = description_.parameters[static_cast<int>(i)];
    PlugParameter& parameter = parameters_[i];
    if (d.IsChoice()) {
      parameter.DefineInt(d.name, static_cast<int>(d.default_value), static_cast<int>(d.minimum),
                          static_cast<int>(d.maximum), d.unit);
      // Choices are numbered from the minimum: with a minimum of 1, the third text (k = 2) belongs
      // to value 3.
      for (int k = 0; k < d.choices.size(); ++k)
        parameter.SetDisplayText(static_cast<int>(d.minimum) + k, d.choices[k]);
    } else {
      parameter.DefineDouble(d.name, d.default_value, d.minimum, d.maximum, d.step, d.unit);
      if (d.shape_exponent != 1.0) parameter.SetShapeExponent(d.shape_exponent);
    }
    parameter.SetIdentity(d.id, d.symbol);
  }
  for (size_t p = 0; p < static_cast<size_t>(description_.presets.size()); ++p) {
    const PresetDescription& preset = description_.presets[static_cast<int>(p)];
    std::vector<double> values;
    for (const PlugParameter& parameter : parameters_) values.push_back(parameter.Default());
    for (const PresetValue& value : preset.values) {
      const int index = ParameterIndexOfId(description_, value.id);
      // An id that no parameter has is passed over, a repeated id takes its last value, and a
      // parameter the preset does not mention keeps the default pushed above.
      if (index >= 0) values[static_cast<size_t>(index)] = value.value;
    }
    PresetSlot& slot = presets_[p];
    slot.initialised = true;
    slot.name = PresetName(preset.name);
    // Through the parameter so that a value outside its range is stored clamped.
    for (size_t i = 0; i < parameters_.size(); ++i) {
      // Set on a copy, so that building the presets leaves the live parameter at its own value.
      PlugParameter probe = parameters_[i];
      probe.Set(values[i]);
      values[i] = probe.CurrentValue();
    }
    StateChunk block;
    // The slot must hold the layout that LoadParameters will read. The codec form announces its
    // number of pairs and finds parameters by id; the plain form has no count and depends on index
    // order alone.
    if (description_.state_layout == StateLayout::kParameterCodec) {
      codec::PutHeader(block, static_cast<std::uint32_t>(parameters_.size()));
      for (size_t i = 0; i < parameters_.size(); ++i)
        codec::PutPair(block, {parameters_[i].Id(), values[i]});
    } else {
      for (double value : values) block.PutDouble(value);
    }
    slot.values = std::move(block);
  }
}

IPlugBase::~IPlugBase() {
  // The editor refers to the parameters; it goes first.
  live_editor_.store(nullptr);
  editor_.reset();
}

PlugParameter* IPlugBase::ParameterAt(int index) {
  if (index < 0 || index >= ParameterCount()) return nullptr;
  return &parameters_[static_cast<size_t>(index)];
}

const PlugParameter* IPlugBase::ParameterAt(int index) const {
  if (index < 0 || index >= ParameterCount()) return nullptr;
  return &parameters_[static_cast<size_t>(index)];
}

const PresetSlot* IPlugBase::PresetAt(int index) const {
  if (index < 0 || index >= PresetCount()) return nullptr;
  return &presets_[static_cast<size_t>(index)];
}

// Fills the first slot that is not initialised and does nothing when none is left. Surplus values
// are ignored. The block is complete before the slot is touched, so an exception while building it
// leaves the slot empty.
void IPlugBase::DefinePreset(const char* name, std::initializer_list<double> values) {
  PluginLockGuard guard(state_lock_);
  for (PresetSlot& slot : presets_) {
    if (slot.initialised) continue;
    StateChunk block;
    auto value = values.begin();
    for (const PlugParameter& parameter : parameters_) {
      // Values missing from the list keep the parameter's current value.
      block.PutDouble(value != values.end() ? *value++ : parameter.CurrentValue());
    }
    slot.initialised = true;
    slot.name = PresetName(name);
    slot.values = std::move(block);
    return;
  }
}

// ---- Editor ----

void IPlugBase::AttachEditor(std::unique_ptr<PlugEditor> editor) {
  // Withdrawn before the assignment below destroys the old editor, and published again only once
  // editor_ owns the new one, so a thread that loads the pointer in between finds null.
  live_editor_.store(nullptr, std::memory_order_release);
  editor_ = std::move(editor);
  live_editor_.store(editor_.get(), std::memory_order_release);
  // A gesture the old editor left open would otherwise make the new editor's first edit look like
  // part of it, and the host would get no begin or end.
  std::fill(editor_gesture_open_.begin(), editor_gesture_open_.end(), false);
  RefreshControls();
}

// Builds the editor on the first request and remembers a failure, so later requests get null at
// once instead of another attempt. A null from CreateEditor counts as a failure just as an
// exception does.
PlugEditor* IPlugBase::Editor() noexcept {
  if (editor_ || editor_failed_ || !description_.has_editor) return editor_.get();
  try {
    std::unique_ptr<PlugEditor> editor = CreateEditor();
    if (!editor) {
      editor_failed_ = true;
      return nullptr;
    }
    AttachEditor(std::move(editor));
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::Editor: editor not built");
    // An editor that cannot be built (missing images, no memory) leaves the effect
    // usable without one.
    editor_failed_ = true;
  }
  return editor_.get();
}

void IPlugBase::RefreshControls() noexcept {
  try {
    PlugEditor* editor = LiveEditor();
    // No live editor is a normal case, so the state and preset methods call this without asking
    // first.
    if (editor == nullptr) return;
    for (int i = 0; i < ParameterCount(); ++i) {
      editor->SetParameterFromPlug(i, parameters_[static_cast<size_t>(i)].GetNormalized());
    }
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::RefreshControls");
  }
}

// ---- Presets ----

bool IPlugBase::SelectPreset(int index) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    if (index < 0 || index >= PresetCount()) return false;
    PresetSlot& slot = presets_[static_cast<size_t>(index)];
    bool selected = false;
    if (slot.initialised) {
      // A load that answers 0 or less does not count as selected, and current_preset_ then stays
      // as it was.
      selected = LoadState(slot.values, 0) > 0;
    } else {
      // The number is a count plus one, not the first free number: with two names containing the
      // text, the next slot becomes "user preset 3".
      const auto users = std::count_if(presets_.begin(), presets_.end(), [](const PresetSlot& s) {
        return s.name.find(kUserPresetName) != std::string::npos;
      });
      char name[64];
      std::snprintf(name, sizeof name, "%s %d", kUserPresetName, static_cast<int>(users) + 1);
      slot.initialised = true;
      slot.name = name;
      // An uninitialised slot takes over the current parameter values, so choosing it changes no
      // parameter but makes a preset of what is set now.
      slot.values.Clear();
      selected = SaveState(slot.values);
    }
    if (selected) {
      current_preset_ = index;
      OnPresetsChanged();
      RefreshControls();
    }
    return selected;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SelectPreset");
    return false;
  }
}

bool IPlugBase::SelectPresetFromAudioThread(int index) noexcept {
  try {
    // Only tried, not waited for. The audio thread already holds lock_ here, while a thread
    // restoring state holds state_lock_ and may be waiting for lock_; waiting in turn would leave
    // both stuck.
    std::unique_lock<PluginLock> state(state_lock_, std::try_to_lock);
    if (!state.owns_lock()) {
      // Left for ApplyPendingChanges to try again at a later block. A newer request replaces this
      // one, and the index is checked only once the lock is held, so false here can also mean "not
      // yet".
      requested_preset_.store(index, std::memory_order_relaxed);
      return false;
    }
    if (index < 0 || index >= PresetCount()) return false;
    const PresetSlot& slot = presets_[static_cast<size_t>(index)];
    // An empty slot becomes a user preset, made by the general path (which
    // allocates: the one case that does).
    if (!slot.initialised) return SelectPreset(index);
    // Sets the values and raises the flags without calling the effect; the taking of the flags in
    // ApplyPendingChanges does that.
    if (!ApplyPresetValues(slot.values)) return false;
    current_preset_ = index;
    OnPresetsChanged();
    RefreshControls();
    return true;
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::SelectPresetFromAudioThread",
                                              "exception swallowed");
    return false;
  }
}

bool IPlugBase::ApplyPresetValues(const StateChunk& values) {
  if (description_.state_layout == StateLayout::kParameterCodec) {
    codec::Extent extent;
    if (!codec::Scan(values, 0, &extent)) return false;
    // As UnserializeParamsCodec reads them, without its lists: the last pair of
    // a parameter wins; one without a pair, or not finite, takes its default.
    for (size_t i = 0; i < parameters_.size(); ++i) {
      PlugParameter& parameter = parameters_[i];
      double value = parameter.Default();
      // Walks all pairs for each parameter, which costs parameters times pairs but needs no list
      // and so no allocation on the audio thread.
      for (std::uint32_t k = 0; k < extent.count; ++k) {
        const codec::Pair pair = codec::PairAt(values, extent, k);
        if (pair.id == parameter.Id()) value = std::isfinite(pair.value) ? pair.value : parameter.Default();
      }
      parameter.Set(value);
    }
  } else {
    // As UnserializeParams reads a block.
    int position = 0;
    for (PlugParameter& parameter : parameters_) {
      double value = 0.0;
      position = values.GetDouble(&value, position);
      // A block that breaks off sets the parameter it breaks at from 0.0 and leaves the later ones
      // alone: with four parameters and 16 bytes, the first two are read, the third gets 0.0 and
      // the fourth keeps its value.
      if (position < 0) {
        parameter.Set(0.0);
        break;
      }
      parameter.Set(value);
    }
  }
  // Every parameter is flagged, changed or not, since the old values were not kept for a
  // comparison.
  for (int i = 0; i < ParameterCount(); ++i) MarkPending(i);
  return true;
}

void IPlugBase::ModifyCurrentPreset(const char* name) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    if (current_preset_ < 0 || current_preset_ >= PresetCount()) return;
    PresetSlot& slot = presets_[static_cast<size_t>(current_preset_)];
    StateChunk values;
    // Saved into a local chunk first, so a failed save leaves the slot with its old values and
    // name.
    if (!SaveState(values)) return;
    slot.values = std::move(values);
    // Null and the empty text both mean that the name stays.
    if (name != nullptr && name[0] != '\0') slot.name = PresetName(name);
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::ModifyCurrentPreset");
  }
}

void IPlugBase::RenameCurrentPreset(const char* name) noexcept {
  if (name == nullptr) return;
  try {
    PluginLockGuard guard(state_lock_);
    // Renaming goes through the full store, so the slot also takes the current parameter values,
    // even when an empty name leaves its name unchanged. The call takes state_lock_ a second time
    // and relies on the lock admitting the thread that holds it.
    ModifyCurrentPreset(name);
    OnPresetsChanged();
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::RenameCurrentPreset");
  }
}

void IPlugBase::FillEmptyPresets() noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    for (PresetSlot& slot : presets_) {
      // Filled slots are left alone. One filled here counts as initialised, so a later
      // SelectPreset loads it instead of making a user preset of it.
      if (slot.initialised) continue;
      StateChunk values;
      SaveState(values);
      slot.initialised = true;
      slot.name = kFilledPresetName;
      slot.values = std::move(values);
    }
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::FillEmptyPresets");
  }
}

// ---- State ----

bool IPlugBase::SerializeParams(StateChunk& chunk) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    // Appends without clearing, so the block can follow a header already in the chunk. The answer
    // is about the whole chunk, not about what was added here.
    for (const PlugParameter& parameter : parameters_) chunk.PutDouble(parameter.CurrentValue());
    return chunk.Size() > 0;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SerializeParams");
    return false;
  }
}

std::vector<double> IPlugBase::CurrentValues() const {
  std::vector<double> values;
  values.reserve(parameters_.size());
  for (const PlugParameter& parameter : parameters_) values.push_back(parameter.CurrentValue());
  return values;
}

void IPlugBase::NotifyRestored(const std::vector<double>& previous) {
  // While processing is active only flags are raised, and the old values go unused. Otherwise the
  // effect is told at once, and the old value is what NotifyChanged returns to if the effect
  // refuses the new one.
  if (ProcessingActive()) {
    // The audio thread applies the restored values at its next block.
    for (int i = 0; i < ParameterCount(); ++i) MarkPending(i);
  } else {
    // The loaders call this with state_lock_ held, which fixes the order of the two locks as state
    // first, then processing. Taking them the other way round with a blocking lock elsewhere could
    // deadlock.
    PluginLockGuard processing(lock_);
    for (int i = 0; i < ParameterCount(); ++i) NotifyChanged(i, previous[static_cast<size_t>(i)]);
  }
}

bool IPlugBase::SaveParameters(StateChunk& chunk) noexcept {
  return description_.state_layout == StateLayout::kParameterCodec ? SerializeParamsCodec(chunk)
                                                                   : SerializeParams(chunk);
}

int IPlugBase::LoadParameters(const StateChunk& chunk, int position) noexcept {
  return description_.state_layout == StateLayout::kParameterCodec
             ? UnserializeParamsCodec(chunk, position)
             : UnserializeParams(chunk, position);
}

bool IPlugBase::SerializeParamsCodec(StateChunk& chunk) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    // The count must equal the number of pairs put below, as the readers walk exactly that many.
    codec::PutHeader(chunk, static_cast<std::uint32_t>(parameters_.size()));
    for (const PlugParameter& parameter : parameters_)
      codec::PutPair(chunk, {parameter.Id(), parameter.CurrentValue()});
    return true;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SerializeParamsCodec");
    return false;
  }
}

// Collects the whole result in a list before it touches a parameter, so a state that the scan
// refuses changes nothing. Answers the position behind the state, or -1.
int IPlugBase::UnserializeParamsCodec(const StateChunk& chunk, int position) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    codec::Extent extent;
    if (!codec::Scan(chunk, position, &extent)) return -1;
    const std::vector<double> previous = CurrentValues();
    std::vector<double> restored;
    restored.reserve(parameters_.size());
    // A parameter the state does not mention gets its default, not its present value, so the
    // result does not depend on what was set before. With defaults 0.5 and 1.0 and a state holding
    // only the second id at 0.2, the parameters become 0.5 and 0.2.
    for (const PlugParameter& parameter : parameters_) restored.push_back(parameter.Default());
    for (std::uint32_t k = 0; k < extent.count; ++k) {
      const codec::Pair pair = codec::PairAt(chunk, extent, k);
      const int index = ParameterIndexOfId(description_, pair.id);
      if (index < 0) continue;  // another build's parameter, or the framework's own
      restored[static_cast<size_t>(index)] = pair.value;  // finite: Scan saw to it
    }
    // All values are stored before any is announced, so an effect that reads several parameters in
    // one notification sees the restored set and not a mixture.
    for (size_t i = 0; i < parameters_.size(); ++i) parameters_[i].Set(restored[i]);
    NotifyRestored(previous);
    return extent.end;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::UnserializeParamsCodec");
    return -1;
  }
}

int IPlugBase::UnserializeParams(const StateChunk& chunk, int position) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    // A damaged block is refused before any value changes.
    if (!chunk.DoublesFinite(position, ParameterCount())) return -1;
    const std::vector<double> previous = CurrentValues();

    for (PlugParameter& parameter : parameters_) {
      if (position < 0) break;
      double value = 0.0;
      const int next = chunk.GetDouble(&value, position);
      // The values read so far stay in force and are still announced below, although the answer is
      // -1.
      if (next < 0) {
        parameter.Set(0.0);
        position = -1;
        break;
      }
      // Clamped into the range.
      parameter.Set(value);
      position = next;
    }
    NotifyRestored(previous);
    return position;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::UnserializeParams");
    return -1;
  }
}

bool IPlugBase::SaveFullState(StateChunk& state) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    if (description_.state_layout == StateLayout::kParameterCodec) {
      // The parameters' pairs, then the bypass switch's.
      state.Clear();
      // One more than the parameters, because the bypass switch is stored as a pair of its own:
      // five parameters give a count of 6. UnserializeParamsCodec finds no parameter for that pair
      // and passes over it.
      codec::PutHeader(state, static_cast<std::uint32_t>(parameters_.size() + 1));
      for (const PlugParameter& parameter : parameters_)
        codec::PutPair(state, {parameter.Id(), parameter.CurrentValue()});
      codec::PutPair(state, {codec::kBypassId, Bypassed() ? 1.0 : 0.0});
      return true;
    }
    // Empties the chunk, so it has to come before SaveState, which adds the parameter block behind
    // the header.
    WriteChunkHeader(state);
    return SaveState(state);
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SaveFullState");
    return false;
  }
}

bool IPlugBase::LoadFullState(const StateChunk& state, CurrentSlot slot) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    const bool store_into_slot = slot == CurrentSlot::kTakesTheState;
    int position = 0;
    if (description_.state_layout == StateLayout::kParameterCodec) {
      codec::Extent extent;
      // Scanned here as well as in the loader, because the extent is needed afterwards to find the
      // bypass pair.
      if (!codec::Scan(state, 0, &extent)) return false;
      if (UnserializeParamsCodec(state, 0) < 0) return false;
      SetBypassed(BypassPairOf(state, extent));
      // Comes after the load, since the slot is filled from the parameters and not from the
      // incoming chunk.
      if (store_into_slot) ModifyCurrentPreset();
      RefreshControls();
      return true;
    }
    // Any version: the parameter block follows the header alike (or stands alone).
    ReadChunkHeader(state, position);
    // A damaged block changes nothing, not even the current slot.
    if (!state.DoublesFinite(position, ParameterCount())) return false;
    position = LoadState(state, position);
    if (store_into_slot) ModifyCurrentPreset();
    if (position < 0) return false;
    RefreshControls();
    return true;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::LoadFullState");
    return false;
  }
}

bool IPlugBase::SerializePresets(StateChunk& chunk) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    // Each record is the name length, the name, a flag byte and, for an initialised slot only, its
    // values. The values carry no length, so the reader must find their end from the layout: a
    // slot named "Lead" with two parameters in the plain layout takes 4 + 4 + 1 + 16 = 25 bytes.
    for (const PresetSlot& slot : presets_) {
      chunk.PutInt32(static_cast<int32_t>(slot.name.size()));
      chunk.PutBytes(slot.name.data(), static_cast<int>(slot.name.size()));
      chunk.PutByte(slot.initialised ? 1 : 0);
      if (slot.initialised) chunk.PutBytes(slot.values.Data(), slot.values.Size());
    }
    return true;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SerializePresets");
    return false;
  }
}

bool IPlugBase::PresetValuesFinite(const StateChunk& chunk, int position) const {
  // The slot records as UnserializePresets reads them; where they end or break
  // off, its own rules apply.
  const bool codec_layout = description_.state_layout == StateLayout::kParameterCodec;
  // A dry run over the records that changes nothing. True means no damaged value was met, which
  // includes data that simply ends; only a damaged value makes the answer false and the whole bank
  // refused.
  for (int slot = 0; slot < PresetCount() && position >= 0; ++slot) {
    int32_t length = 0;
    position = chunk.GetInt32(&length, position);
    // Compared with the bytes that remain rather than by adding length to position, a sum that a
    // huge stored length could overflow.
    if (position < 0 || length < 0 || length > chunk.Size() - position) return true;
    uint8_t initialised = 0;
    position = chunk.GetByte(&initialised, position + length);
    if (position < 0 || initialised == 0) continue;
    if (codec_layout) {
      codec::Extent values;
      // Two scans tell two cases apart: when this one fails, the walk ends and leaves the rest to
      // the reader; when only the next one fails, the values are damaged and the bank is refused.
      if (!codec::ScanBytes(chunk, position, &values)) return true;
      if (!codec::Scan(chunk, position, &values)) return false;
      position = values.end;
    } else {
      if (!chunk.DoublesFinite(position, ParameterCount())) return false;
      // Computed in 64 bits and narrowed only after the comparison with the chunk's size, so the
      // sum cannot wrap.
      const int64_t end = static_cast<int64_t>(position) + 8 * static_cast<int64_t>(ParameterCount());
      if (end > chunk.Size()) return true;
      position = static_cast<int>(end);
    }
  }
  return true;
}

int IPlugBase::UnserializePresets(const StateChunk& chunk, int position) noexcept {
  try {
    PluginLockGuard guard(state_lock_);
    // A bank with a damaged value anywhere is refused before any slot changes.
    if (!PresetValuesFinite(chunk, position)) return -1;
    // Each slot's values are read into the live parameters and saved back from there, so the slot
    // ends up with what the parameters accepted. On an early end, the slots not reached keep what
    // they had.
    for (PresetSlot& slot : presets_) {
      if (position < 0) break;
      int32_t length = 0;
      const int after_length = chunk.GetInt32(&length, position);
      if (after_length < 0) {
        // The data ends inside this slot's name length: it gets no name of its own.
        slot.name.clear();
        position = -1;
        break;
      }
      if (length < 0) {
        // A negative length cannot be skipped over: the rest is not read.
        position = -1;
        break;
      }
      // Added in 64 bits, as a stored length near the int limit would overflow the sum.
      if (static_cast<int64_t>(after_length) + length > chunk.Size()) {
        // The data ends inside this slot's name.
        slot.name.clear();
        position = -1;
        break;
      }
      const auto* name = reinterpret_cast<const char*>(chunk.Data()) + after_length;
      const size_t kept = std::min<size_t>(static_cast<size_t>(length), kMaxPresetNameLength);
      // Hosts read names as C texts: a stored NUL ends the name.
      slot.name.assign(name, strnlen(name, kept));
      // Moves by the stored length, not by the part of the name that was kept; otherwise the flag
      // byte would be looked for inside a name that was cut.
      position = after_length + length;

      uint8_t initialised = 0;
      const int after_flag = chunk.GetByte(&initialised, position);
      // The name has already been replaced at this point, while the slot's flag and values stay as
      // they were.
      if (after_flag < 0) {
        position = -1;
        break;
      }
      slot.initialised = initialised != 0;
      position = after_flag;
      if (slot.initialised) {
        position = LoadState(chunk, position);
        // After a failed load the slot keeps its old values, and the negative position ends the
        // loop at the next slot.
        if (position > 0) {
          StateChunk values;
          SaveState(values);
          slot.values = std::move(values);
        }
      }
    }
    // The parameters still hold the values of the last slot that was read; selecting the current
    // preset again replaces them and refreshes the editor.
    SelectPreset(current_preset_);
    return position;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::UnserializePresets");
    return -1;
  }
}

// ---- Channels ----

void IPlugBase::SetInputConnected(int channel, bool connected) {
  PluginLockGuard guard(lock_);
  if (channel >= 0 && channel < static_cast<int>(input_connected_.size())) {
    input_connected_[static_cast<size_t>(channel)] = connected;
  }
}

void IPlugBase::SetOutputConnected(int channel, bool connected) {
  PluginLockGuard guard(lock_);
  if (channel >= 0 && channel < static_cast<int>(output_connected_.size())) {
    output_connected_[static_cast<size_t>(channel)] = connected;
  }
}

// ---- Host entry points ----

void IPlugBase::SetSampleRate(double rate) {
  if (!AcceptedSampleRate(rate)) return;
  PluginLockGuard guard(lock_);
  sample_rate_ = rate;
}

void IPlugBase::SetBlockSize(int frames) noexcept {
  if (frames < 1) return;
  try {
    // Takes the lock itself for the swap, so the allocation happens outside it. If it throws,
    // block_size_ below keeps its old value too. The scratch may be shorter than the host's block,
    // while block_size_ records the size the host gave.
    BuildScratch(frames, &lock_);
    PluginLockGuard guard(lock_);
    block_size_ = frames;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SetBlockSize");
  }
}

void IPlugBase::NotifyAllParameters() noexcept {
  try {
    PluginLockGuard guard(lock_);
    for (int i = 0; i < ParameterCount(); ++i) {
      // Caught per parameter, so that one refusal does not keep the remaining parameters from
      // being announced.
      try {
        OnParameterChanged(i);
      } catch (...) {
        diagnostics::ReportCurrentException("IPlugBase::NotifyAllParameters: OnParameterChanged");
      }
    }
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::NotifyAllParameters");
  }
}

void IPlugBase::ResetFromHost() noexcept {
  try {
    PluginLockGuard guard(lock_);
    // Applied before the reset, so that the effect resets with the latest parameter values and
    // offline mode.
    ApplyPendingChanges();
    Reset();
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::ResetFromHost");
  }
}

void IPlugBase::ActivateFromHost(bool active, bool reset_when_off) noexcept {
  try {
    PluginLockGuard guard(lock_);
    processing_.store(active, std::memory_order_release);
    // Changes made while the state switched reach the effect now.
    ApplyPendingChanges();
    // One path for every format: what the first block reads is built before it, off
    // the audio thread (the audio thread cannot run: this holds the processing lock).
    if (active) WaitForBackgroundWork();
    OnActivate(active);
    // After OnActivate, so the effect has been told it is off before its state is cleared; callers
    // choose whether this happens.
    if (!active && reset_when_off) Reset();
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::ActivateFromHost");
  }
}

void IPlugBase::SetOfflineProcessing(bool offline) noexcept {
  // Most calls repeat the mode (VST3 and VST2 say it with every block).
  if (offline_requested_.load(std::memory_order_relaxed) == offline) return;
  // The request is kept apart from the applied mode: the request is an atomic stored without a
  // lock, and ApplyOfflineProcessing compares the two with lock_ held.
  offline_requested_.store(offline, std::memory_order_relaxed);
  if (ProcessingActive()) return;  // the audio thread applies it at the next block
  try {
    PluginLockGuard guard(lock_);
    ApplyOfflineProcessing();
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SetOfflineProcessing");
  }
}

void IPlugBase::ApplyOfflineProcessing() noexcept {
  const bool offline = offline_requested_.load(std::memory_order_relaxed);
  if (offline == offline_applied_) return;
  // Recorded before the call, so an effect that throws is not asked again at every block.
  offline_applied_ = offline;
  try {
    OnOfflineProcessing(offline);
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::ApplyOfflineProcessing", "exception swallowed");
  }
}

// Tells the effect about a value already stored, with lock_ held by the caller. If the effect
// throws, the previous value is put back and announced: 0.8 refused over 0.3 leaves 0.3 in the
// parameter, the editor and the effect. False means refused.
bool IPlugBase::NotifyChanged(int index, double previous) noexcept {
  try {
    OnParameterChanged(index);
    return true;
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::NotifyChanged", "exception swallowed");
    // The effect refused the value: go back to the one it had.
    try {
      PlugParameter& parameter = parameters_[static_cast<size_t>(index)];
      parameter.Set(previous);
      if (PlugEditor* editor = LiveEditor()) editor->SetParameterFromPlug(index, parameter.GetNormalized());
      // The effect may have taken in part of the refused value, so it is told again after the
      // return to the old one. A second exception is only reported, and no further attempt
      // follows.
      OnParameterChanged(index);
    } catch (...) {
      diagnostics::ReportFailureFromAudioThread("IPlugBase::NotifyChanged", "exception swallowed");
    }
    return false;
  }
}

// Stores a value by one of two routes. While processing is active it takes no lock and leaves the
// effect to the next block, so true means stored, not accepted. Otherwise the effect is told under
// lock_, and the answer is its verdict. The caller must have checked the index; shown is the
// normalised value for the editor.
template <typename Store>
bool IPlugBase::ChangeParameter(int index, double shown, Store store) {
  PlugParameter& parameter = parameters_[static_cast<size_t>(index)];
  // The value is stored before the editor hears of it: an editor on another
  // thread reads the parameter when it takes the change.
  if (ProcessingActive()) {
    store(parameter);
    if (PlugEditor* editor = LiveEditor()) editor->SetParameterFromPlug(index, shown);
    // Raised after the store, so the thread that takes the flag finds the new value and not the
    // old one.
    MarkPending(index);
    return true;
  }
  PluginLockGuard guard(lock_);
  const double previous = parameter.CurrentValue();
  store(parameter);
  if (PlugEditor* editor = LiveEditor()) editor->SetParameterFromPlug(index, shown);
  return NotifyChanged(index, previous);
}

void IPlugBase::ApplyPendingChanges() noexcept {
  // The mode first: the block's changes then take effect as it prescribes.
  ApplyOfflineProcessing();
  // Read before it is taken: a plain load is much cheaper than the exchange.
  if (requested_preset_.load(std::memory_order_relaxed) >= 0) {
    // Cleared before the attempt: SelectPresetFromAudioThread puts the index back when the lock is
    // busy, and clearing afterwards would lose that. It also comes before the flags are taken, so
    // a preset applied now reaches the effect in this same call.
    const int preset = requested_preset_.exchange(-1, std::memory_order_relaxed);
    if (preset >= 0) SelectPresetFromAudioThread(preset);
  }
  // Several changes of one parameter between two blocks collapse into one call, which sees the
  // latest value. A refusal is only reported here, since no previous value was kept to return to.
  pending_.TakeEach([this](int index) {
    try {
      OnParameterChanged(index);
    } catch (...) {
      diagnostics::ReportFailureFromAudioThread("IPlugBase::ApplyPendingChanges",
                                                "exception swallowed");
    }
  });
}

void IPlugBase::SetParameterFromHost(int index, double normalized) noexcept {
  if (!UsableNormalized(&normalized)) return;
  try {
    if (ParameterAt(index) == nullptr) return;
    ChangeParameter(index, normalized, [normalized](PlugParameter& p) { p.SetNormalized(normalized); });
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::SetParameterFromHost",
                                              "exception swallowed");
  }
}

bool IPlugBase::SetParameterPlain(int index, double plain) noexcept {
  if (std::isnan(plain)) return false;
  try {
    PlugParameter* parameter = ParameterAt(index);
    if (parameter == nullptr) return false;
    // Clamped before the normalised value is derived from it, so the parameter and the editor are
    // given the same value.
    plain = std::clamp(plain, parameter->Minimum(), parameter->Maximum());
    ChangeParameter(index, parameter->PlainToNormalized(plain),
                    [plain](PlugParameter& p) { p.Set(plain); });
    // Says that the index and the number were usable. Whether the effect accepted the value is not
    // part of this answer, unlike in SetParameterFromText.
    return true;
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::SetParameterPlain", "exception swallowed");
    return false;
  }
}

double IPlugBase::GetParameterNormalized(int index) noexcept {
  try {
    const PlugParameter* parameter = ParameterAt(index);
    return parameter != nullptr ? parameter->GetNormalized() : 0.0;
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::GetParameterNormalized",
                                              "exception swallowed");
    return 0.0;
  }
}

bool IPlugBase::SetParameterFromText(int index, const char* text) noexcept {
  if (text == nullptr) return false;
  try {
    PlugParameter* parameter = ParameterAt(index);
    if (parameter == nullptr) return false;
    double plain = 0.0;
    if (!parameter->ParseText(text, &plain)) return false;
    // A text that parses to 12 in a range of 0 to 10 is stored as 10 and not refused.
    plain = std::clamp(plain, parameter->Minimum(), parameter->Maximum());
    return ChangeParameter(index, parameter->PlainToNormalized(plain),
                           [plain](PlugParameter& p) { p.Set(plain); });
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SetParameterFromText");
    return false;
  }
}

void IPlugBase::SetParameterFromEditor(int index, double normalized) noexcept {
  if (!UsableNormalized(&normalized)) return;
  try {
    if (ParameterAt(index) == nullptr) return;
    // Stored before the host hears of it: a host that reads the value back on
    // perform-edit sees the new one.
    PlugParameter& parameter = parameters_[static_cast<size_t>(index)];
    // Read before the store, as NotifyChanged needs it to undo a value that the effect refuses.
    const double previous = parameter.CurrentValue();
    parameter.SetNormalized(normalized);
    if (host_ != nullptr) {
      // Has a handler of its own, so an exception from the host side does not keep the change from
      // the effect below.
      try {
        // A single edit outside a gesture is wrapped in its own begin and end, so the host gets a
        // complete edit. Within an open gesture those two come from BeginEditFromEditor and
        // EndEditFromEditor.
        const bool in_gesture = editor_gesture_open_[static_cast<size_t>(index)];
        if (!in_gesture) host_->BeginEdit(index);
        host_->PerformEdit(index, normalized);
        if (!in_gesture) host_->EndEdit(index);
      } catch (...) {
        diagnostics::ReportCurrentException("IPlugBase::SetParameterFromEditor: host edit");
      }
    }
    if (ProcessingActive()) {
      MarkPending(index);
    } else {
      // Taken only after the host calls, so the host is not called back with the processing lock
      // held by this method.
      PluginLockGuard guard(lock_);
      NotifyChanged(index, previous);
    }
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::SetParameterFromEditor");
  }
}

void IPlugBase::BeginEditFromEditor(int index) noexcept {
  try {
    if (ParameterAt(index) == nullptr) return;
    const size_t slot = static_cast<size_t>(index);
    // A repeated begin is dropped, as is an end without a begin in EndEditFromEditor, so the host
    // receives them in matching pairs.
    if (editor_gesture_open_[slot]) return;
    editor_gesture_open_[slot] = true;
    if (host_ != nullptr) host_->BeginEdit(index);
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::BeginEditFromEditor");
  }
}

void IPlugBase::EndEditFromEditor(int index) noexcept {
  try {
    if (ParameterAt(index) == nullptr) return;
    const size_t slot = static_cast<size_t>(index);
    if (!editor_gesture_open_[slot]) return;
    // Lowered before the host is called, so the gesture counts as closed even if that call throws.
    editor_gesture_open_[slot] = false;
    if (host_ != nullptr) host_->EndEdit(index);
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::EndEditFromEditor");
  }
}

std::string IPlugBase::ParameterName(int index) {
  return DescribeParameter(*this, index,
                           [](const PlugParameter& parameter) { return parameter.Name(); });
}

std::string IPlugBase::ParameterLabel(int index) {
  return DescribeParameter(*this, index, [](const PlugParameter& parameter) {
    return parameter.LabelForHost();
  });
}

std::string IPlugBase::ParameterDisplay(int index) {
  return DescribeParameter(*this, index, [](const PlugParameter& parameter) {
    return parameter.FormatParamValue(parameter.CurrentValue());
  });
}

std::string IPlugBase::ParameterDisplayNormalized(int index, double normalized) {
  return DescribeParameter(*this, index, [normalized](const PlugParameter& parameter) {
    return parameter.FormatNormalized(normalized);
  });
}

// ---- Processing ----

void IPlugBase::BuildScratch(int frames, PluginLock* lock) {
  const int size = std::clamp(frames, 1, kMaxScratchFrames);
  // At least one array each way, so an effect without inputs or outputs still receives a valid
  // pointer to a usable array.
  const size_t inputs = static_cast<size_t>(std::max(1, channels_.MaxInputs()));
  const size_t outputs = static_cast<size_t>(std::max(1, channels_.MaxOutputs()));
  // Built aside and swapped in, so that a failed allocation leaves the old scratch.
  std::vector<std::vector<double>> input_scratch(inputs, std::vector<double>(size, 0.0));
  std::vector<std::vector<double>> output_scratch(outputs, std::vector<double>(size, 0.0));
  std::vector<double> silent(size, 0.0);
  std::vector<double> discarded(size, 0.0);
  std::vector<double*> input_pointers(inputs, nullptr);
  std::vector<double*> output_pointers(outputs, nullptr);
  // The old scratch is freed after the lock is released.
  std::unique_lock<PluginLock> guard;
  // The guard is declared after the vectors, and locals are destroyed in reverse order: the lock
  // goes first, then the old arrays that were swapped into them. The constructor passes no lock.
  if (lock != nullptr) guard = std::unique_lock<PluginLock>(*lock);
  input_scratch_.swap(input_scratch);
  output_scratch_.swap(output_scratch);
  silent_input_.swap(silent);
  discarded_output_.swap(discarded);
  input_pointers_.swap(input_pointers);
  output_pointers_.swap(output_pointers);
  scratch_frames_ = size;
}

void IPlugBase::ProcessPiece(double** inputs, double** outputs, int offset, int frames) {
  bool silence_used = false;
  for (size_t c = 0; c < input_pointers_.size(); ++c) {
    double* host = inputs != nullptr && IsInputConnected(static_cast<int>(c)) ? inputs[c] : nullptr;
    if (host != nullptr) {
      input_pointers_[c] = host + offset;
    } else {
      // No offset here: the array covers one piece, not the host's whole block.
      input_pointers_[c] = silent_input_.data();
      silence_used = true;
    }
  }
  // Re-zeroed on use: an effect may write into its input arrays.
  if (silence_used) std::fill_n(silent_input_.begin(), frames, 0.0);
  for (size_t c = 0; c < output_pointers_.size(); ++c) {
    double* host =
        outputs != nullptr && IsOutputConnected(static_cast<int>(c)) ? outputs[c] : nullptr;
    // All missing outputs share one array, so its content after the call is meaningless; it only
    // gives the effect somewhere to write.
    output_pointers_[c] = host != nullptr ? host + offset : discarded_output_.data();
  }
  ProcessBlock(input_pointers_.data(), output_pointers_.data(), frames);
}

// The one place where samples reach the outputs without arithmetic: a subnormal
// input would leave unchanged, so the copy clears subnormals (the arithmetic
// elsewhere runs with them flushed).
template <typename Sample>
void IPlugBase::PassThrough(Sample** inputs, Sample** outputs, int frames, bool accumulate) {
  if (outputs == nullptr) return;
  for (int c = 0; c < OutputChannelCount(); ++c) {
    Sample* destination = IsOutputConnected(c) ? outputs[c] : nullptr;
    if (destination == nullptr) continue;
    // Channels map one to one, and an output without an input of the same number has no source:
    // with one input and two outputs, the second output is silent.
    const Sample* source =
        inputs != nullptr && c < InputChannelCount() && IsInputConnected(c) ? inputs[c] : nullptr;
    if (accumulate) {
      // When adding, a missing source adds nothing and the host's samples stay; when replacing,
      // the same case has to write zeros.
      if (source != nullptr)
        for (int k = 0; k < frames; ++k) destination[k] += source[k];
    } else if (source == nullptr) {
      std::fill_n(destination, frames, Sample{0});
    } else {
      // True only for a partial overlap. Copying forward into a destination one sample behind its
      // source would read samples already overwritten, so memmove shifts them first and the
      // subnormals are then cleared in place. Equal pointers need no move.
      const bool overlap = source != destination && source < destination + frames &&
                           destination < source + frames;
      if (overlap) {
        std::memmove(destination, source, static_cast<size_t>(frames) * sizeof(Sample));
        source = destination;
      }
      sample_loops::CopyClearingSubnormals(source, destination, frames);
    }
  }
}

void IPlugBase::ReadMeters(double* values) {
  for (const MeterDescription& meter : description_.meters) *values++ = meter.minimum;
}

bool IPlugBase::ReadMetersFromHost(double* values, int count) noexcept {
  // The count must match exactly, because ReadMeters writes one value per described meter and
  // knows no other limit.
  if (values == nullptr || count != description_.meters.size()) return false;
  try {
    PluginLockGuard guard(lock_);
    ReadMeters(values);
    return true;
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::ReadMetersFromHost", "exception swallowed");
    // Replaces whatever was written before the exception, so the caller gets each meter at its
    // minimum and no half-filled array.
    for (int i = 0; i < count; ++i) values[i] = description_.meters[i].minimum;
    return false;
  }
}

bool IPlugBase::MetersFromHost(const double* values, int count, int frames) noexcept {
  if (values == nullptr || count != description_.meters.size()) return false;
  try {
    PluginLockGuard guard(lock_);
    OnMetersFromHost(values, std::max(0, frames));
    return true;
  } catch (...) {
    diagnostics::ReportCurrentException("IPlugBase::MetersFromHost");
    return false;
  }
}

void IPlugBase::ProcessDouble(double** inputs, double** outputs, int frames) noexcept {
  ScopedSubnormalFlush flush;
  if (frames <= 0) return;
  // Declared outside the try so that the handler knows how far the block came. It advances only
  // after a piece is finished.
  int offset = 0;
  try {
    PluginLockGuard guard(lock_);
    // Done ahead of the bypass test, so the effect keeps up with parameter changes while bypassed
    // and is current when the bypass ends.
    if (ChangesWaiting()) ApplyPendingChanges();
    if (Bypassed()) {
      PassThrough(inputs, outputs, frames, false);
      return;
    }
    while (offset < frames) {
      // A block longer than the scratch is cut: 1000 frames with a scratch of 512 run as 512 and
      // then 488. If the second piece throws, the first 512 samples stay and the other 488 are
      // silenced.
      const int piece = std::min(frames - offset, scratch_frames_);
      ProcessPiece(inputs, outputs, offset, piece);
      offset += piece;
    }
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::ProcessDouble", "exception swallowed");
    // A failed block leaves silence rather than stale samples.
    if (outputs == nullptr) return;
    for (int c = 0; c < OutputChannelCount(); ++c) {
      if (outputs[c] != nullptr && IsOutputConnected(c)) {
        std::fill(outputs[c] + offset, outputs[c] + frames, 0.0);
      }
    }
  }
}

void IPlugBase::ProcessFloat(float** inputs, float** outputs, int frames, bool accumulate) noexcept {
  ScopedSubnormalFlush flush;
  if (frames <= 0) return;
  int offset = 0;
  try {
    PluginLockGuard guard(lock_);
    if (ChangesWaiting()) ApplyPendingChanges();
    if (Bypassed()) {
      PassThrough(inputs, outputs, frames, accumulate);
      return;
    }
    // The conversions run with subnormals flushed: a subnormal float arrives as
    // zero, and a result too small for a float leaves as zero.
    while (offset < frames) {
      const int piece = std::min(frames - offset, scratch_frames_);
      // The effect works in double, so each input is widened into its scratch array, and a missing
      // one is filled with zeros for every piece, as the effect may have written into it.
      for (size_t c = 0; c < input_scratch_.size(); ++c) {
        const float* host =
            inputs != nullptr && c < static_cast<size_t>(InputChannelCount()) &&
                    IsInputConnected(static_cast<int>(c))
                ? inputs[c]
                : nullptr;
        double* scratch = input_scratch_[c].data();
        if (host != nullptr) {
          sample_loops::Widen(host + offset, scratch, piece);
        } else {
          std::fill_n(scratch, piece, 0.0);
        }
        // Set again here because ProcessDouble points the same list at the host's arrays.
        input_pointers_[c] = scratch;
      }
      for (size_t c = 0; c < output_scratch_.size(); ++c) {
        // Not cleared: the arrays still hold the previous piece, so ProcessBlock has to write each
        // sample of each output.
        output_pointers_[c] = output_scratch_[c].data();
      }
      ProcessBlock(input_pointers_.data(), output_pointers_.data(), piece);
      for (int c = 0; c < OutputChannelCount(); ++c) {
        float* host = outputs != nullptr && IsOutputConnected(c) ? outputs[c] : nullptr;
        if (host == nullptr) continue;
        sample_loops::Narrow(output_scratch_[static_cast<size_t>(c)].data(), host + offset, piece,
                             accumulate);
      }
      offset += piece;
    }
  } catch (...) {
    diagnostics::ReportFailureFromAudioThread("IPlugBase::ProcessFloat", "exception swallowed");
    // When adding, the outputs already hold the host's other signals; adding nothing is then the
    // silence, and a fill would erase them.
    if (outputs == nullptr || accumulate) return;
    for (int c = 0; c < OutputChannelCount(); ++c) {
      if (outputs[c] != nullptr && IsOutputConnected(c)) {
        std::fill(outputs[c] + offset, outputs[c] + frames, 0.0f);
      }
    }
  }
}

}  // namespace plug
