// The effect the adapter tests link in place of Brindle: the same description,
// eight plain parameters, two presets and, on request, a recording editor.

#include "tests/vst3/FakeEditorPlug.h"

#include <memory>

#include "effect/BrindleDescription.h"

namespace vst3test {

namespace {

// CreatePlug reads the options a test left in NextFakePlug and either throws or builds a plug. The
// plug's constructor then leaves its editor in last_editor, which LastFakeEditor hands to the
// test. That pointer owns nothing and goes stale once the plug destroys its editor.
FakeEditor* last_editor = nullptr;

class FakeEditorPlug final : public plug::IPlugBase {
 public:
  explicit FakeEditorPlug(bool with_editor) : IPlugBase(kBrindleDescription) {
    for (int i = 0; i < ParameterCount(); ++i) {
      ParameterAt(i)->DefineDouble("Setting", 0.5, 0.0, 1.0, 0.01, "");
    }
    DefinePreset("First", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    DefinePreset("Second", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8});
    if (with_editor) {
      auto editor = std::make_unique<FakeEditor>();
      // Taken before the move below, which leaves the unique_ptr empty.
      last_editor = editor.get();
      AttachEditor(std::move(editor));
    } else {
      // Keeps an earlier plug's editor from being handed out for this one.
      last_editor = nullptr;
    }
  }

  void ProcessBlock(double** inputs, double** outputs, int frames) override {
    for (int i = 0; i < frames; ++i) {
      outputs[0][i] = inputs[0][i];
      outputs[1][i] = 0.0;
    }
  }
};

}  // namespace

FakePlugOptions& NextFakePlug() {
  static FakePlugOptions options;
  return options;
}

FakeEditor* LastFakeEditor() { return last_editor; }

}  // namespace vst3test

namespace plug {

const PluginDescription& ModuleDescription() { return kBrindleDescription; }

std::unique_ptr<IPlugBase> CreatePlug() {
  // The options are read but not reset, so they also apply to later plugs until a test changes
  // them.
  const vst3test::FakePlugOptions options = vst3test::NextFakePlug();
  if (options.fail_creation) throw std::runtime_error("cannot build the effect");
  return std::make_unique<vst3test::FakeEditorPlug>(options.with_editor);
}

}  // namespace plug
