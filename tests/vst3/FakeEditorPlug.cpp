// The effect the adapter tests link in place of Brindle: the same description,
// eight plain parameters, two presets and, on request, a recording editor.

#include "tests/vst3/FakeEditorPlug.h"

#include <memory>

#include "effect/BrindleDescription.h"

namespace vst3test {

namespace {

using plug::ParameterDescription;
using plug::PresetValue;

// Brindle's identities and buses with eight plain settings and two presets of their own.
constexpr ParameterDescription Setting(std::uint32_t id, const char* symbol) {
  // The eight settings share their name and numbers, so only the id and the symbol tell one from
  // another.
  return ParameterDescription{id, symbol, "Setting", "", 0.0, 1.0, 0.5, 0.01, 1.0};
}
constexpr ParameterDescription kSettings[] = {Setting(0, "s0"), Setting(1, "s1"), Setting(2, "s2"),
                                              Setting(3, "s3"), Setting(4, "s4"), Setting(5, "s5"),
                                              Setting(6, "s6"), Setting(7, "s7")};
// Setting i gets (i + 1) / 10, so id 0 holds 0.1 and id 7 holds 0.8. No two values are equal, and
// a mix-up between ids shows.
constexpr PresetValue kSecondValues[] = {{0, 0.1}, {1, 0.2}, {2, 0.3}, {3, 0.4},
                                         {4, 0.5}, {5, 0.6}, {6, 0.7}, {7, 0.8}};
constexpr plug::PresetDescription kPresets[] = {{"First", {}}, {"Second", kSecondValues}};

constexpr plug::PluginDescription FakeDescription() {
  plug::PluginDescription description = kBrindleDescription;
  description.parameters = kSettings;
  description.presets = kPresets;
  return description;
}
// The address of this object is its identity: CreatePlug compares pointers, so an equal copy of
// the description would be turned away.
constexpr plug::PluginDescription kFakeDescription = FakeDescription();
constexpr const plug::PluginDescription* kFakePlugins[] = {&kFakeDescription};

// Not owned here: the plug holds the editor, so the pointer may be used only while that plug
// lives.
FakeEditor* last_editor = nullptr;

class FakeEditorPlug final : public plug::IPlugBase {
 public:
  explicit FakeEditorPlug(bool with_editor) : IPlugBase(kFakeDescription) {
    if (with_editor) {
      auto editor = std::make_unique<FakeEditor>();
      // Taken before the move below, which leaves `editor` null.
      last_editor = editor.get();
      AttachEditor(std::move(editor));
    } else {
      // Otherwise LastFakeEditor would still give the editor of an earlier plug.
      last_editor = nullptr;
    }
  }

  // The first output repeats the input and the second is silent. Both are written for each frame,
  // so nothing is left over from the host's buffers.
  void ProcessBlock(double** inputs, double** outputs, int frames) override {
    for (int i = 0; i < frames; ++i) {
      outputs[0][i] = inputs[0][i];
      outputs[1][i] = 0.0;
    }
  }
};

}  // namespace

// One object for the whole program. CreatePlug reads it without resetting it, so a changed option
// stays in force until a test assigns fresh ones.
FakePlugOptions& NextFakePlug() {
  static FakePlugOptions options;
  return options;
}

FakeEditor* LastFakeEditor() { return last_editor; }

}  // namespace vst3test

namespace plug {

Table<const PluginDescription*> ModulePlugins() { return vst3test::kFakePlugins; }

std::unique_ptr<IPlugBase> CreatePlug(const PluginDescription& description) {
  if (&description != &vst3test::kFakeDescription) return nullptr;
  const vst3test::FakePlugOptions options = vst3test::NextFakePlug();
  // Comes after the identity check: an unknown description gives null, and only a known one can
  // throw.
  if (options.fail_creation) throw std::runtime_error("cannot build the effect");
  return std::make_unique<vst3test::FakeEditorPlug>(options.with_editor);
}

std::unique_ptr<IPlugBase> CreateEffect(const PluginDescription& description) {
  return CreatePlug(description);
}

}  // namespace plug
