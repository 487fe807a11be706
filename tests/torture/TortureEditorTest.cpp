// Editor open and close cycles on the user-interface thread, under a virtual X
// server, while the audio thread processes and automates every parameter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/X11TestScreen.h"
#include "tests/torture/TortureSupport.h"

namespace torture {
namespace {

// Opens and closes plug-in editors inside windows of a test X screen, on the test's own thread. In
// the first test a second thread automates and processes the same instance all the while, until an
// atomic flag or a failure stops it. EditorCycle takes the editor through the steps of its format
// and checks that nothing stays on the host's event loop. The second test never closes the editor
// but destroys the instance under it. In both, the parent window outlives the editor's use of it.
class TortureEditor : public editor_test::WithTestScreen<::testing::TestWithParam<HostedPlugin>> {
 protected:
  uint32_t Seed(uint32_t base) const {
    return base + (GetParam().format == Interface::kVst2 ? 0 : 1000) +
           static_cast<uint32_t>(GetParam().plugin->unique_id & 0xFF) * 100;
  }
};

// The plug-ins that have an editor.
std::vector<HostedPlugin> WithEditors() {
  // A plug-in without an editor gets no test case at all, rather than a skipped one.
  std::vector<HostedPlugin> list;
  for (const HostedPlugin& hosted : AllHostedPlugins())
    if (hosted.plugin->has_editor) list.push_back(hosted);
  return list;
}

// One open-idle-close cycle of the module's editor in `parent`.
void EditorCycle(HostedEffect& effect, Interface kind, Window parent, int idles) {
  // An X11 window is an integer id, not an address. It is widened to pointer size and travels as a
  // pointer value that must not be dereferenced.
  void* native = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
  if (kind == Interface::kVst2) {
    auto& vst2 = static_cast<Vst2Effect&>(effect).Instance();
    // A failed ASSERT leaves only this function; the caller's loop sees it through
    // HasFatalFailure.
    ASSERT_EQ(vst2.Call(vst2::op::kEditOpen, 0, 0, native), 1);
    for (int i = 0; i < idles; ++i) {
      vst2.Call(vst2::op::kEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(vst2.Call(vst2::op::kEditClose), 1);
  } else if (kind == Interface::kVst3) {
    auto& vst3 = static_cast<Vst3Effect&>(effect).Instance();
    // The view keeps using the frame until setFrame(nullptr), so the frame must live longer than
    // the view.
    testhost::EditorFrame frame;
    vst3::IPlugView* view = vst3.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // The frame is set before attaching, because on Linux a view reaches the host's run loop
    // through it.
    ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
    ASSERT_EQ(view->attached(native, "X11EmbedWindowID"), vst3::kResultOk);
    for (int i = 0; i < idles; ++i) {
      frame.RunOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(view->removed(), vst3::kResultOk);
    // Checked after removed() but while the frame is still set: a handler left here could be
    // called once the view is gone.
    EXPECT_TRUE(frame.Empty()) << "the view left itself on the run loop";
    view->setFrame(nullptr);
    // Gives back the reference that createView handed over.
    view->release();
  } else if (kind == Interface::kClap) {
    auto& clap = static_cast<ClapEffect&>(effect).Instance();
    ASSERT_TRUE(clap.OpenEditor(parent));
    for (int i = 0; i < idles; ++i) {
      clap.RunEditorLoopOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    clap.CloseEditor();
    EXPECT_TRUE(clap.Host().timers.empty() && clap.Host().fds.empty())
        << "the editor left itself on the host's event loop";
  }
}

TEST_P(TortureEditor, OpensAndClosesTheEditorWhileProcessingAndAutomationRun) {
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  Count().instances.fetch_add(1, std::memory_order_relaxed);
  effect->Setup(44100, 1024, true);
  std::atomic<bool> done{false};
  std::atomic<bool> audio_failed{false};
  // VST2 automation comes from the audio thread between blocks, VST3 automation
  // with the blocks: both while the editor's controls follow on the other thread.
  std::thread audio([&] {
    std::mt19937 random(Seed(400));
    SignalSource source(Seed(401));
    BlockRunner runner;
    // HasFailure also sees failures from the editor side, so the audio thread stops early
    // whichever thread failed.
    while (!done.load() && !::testing::Test::HasFailure()) {
      for (int e = 0; e < 2; ++e) {
        effect->Automate(std::uniform_int_distribution<int>(0, 7)(random), RandomNormalized(random));
        Count().automation_events.fetch_add(1, std::memory_order_relaxed);
      }
      // Any size up to the 1024 frames announced to Setup.
      runner.Run(*effect, source, std::uniform_int_distribution<int>(1, 1024)(random),
                 SampleFormat::kDouble, "editor cycles");
    }
    if (::testing::Test::HasFailure()) audio_failed.store(true);
  });
  for (int cycle = 0; cycle < 15 && !HasFatalFailure(); ++cycle) {
    const Window parent = screen->CreateParent();
    // The idle turns go 1, 2, 3, 4 and start again, so cycle 6 has 3. Editors are thus closed both
    // almost at once and after some running.
    EditorCycle(*effect, GetParam().format, parent, 1 + cycle % 4);
    screen->Sync();
    // The window goes only after the editor is closed, since an X server destroys child windows
    // along with their parent.
    screen->DestroyWindow(parent);
    Count().editor_cycles.fetch_add(1, std::memory_order_relaxed);
  }
  done.store(true);
  // Joined before the effect goes out of scope, as the audio thread uses it by reference.
  audio.join();
  EXPECT_FALSE(audio_failed.load());
}

// The editor open while the instance goes away (hosts close plug-ins with the
// editor still shown).
TEST_P(TortureEditor, DestroysInstancesWithTheirEditorOpen) {
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
    Count().instances.fetch_add(1, std::memory_order_relaxed);
    effect->Setup(48000, 256, true);
    const Window parent = screen->CreateParent();
    void* native = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    if (GetParam().format == Interface::kVst2) {
      auto& vst2 = static_cast<Vst2Effect&>(*effect).Instance();
      ASSERT_EQ(vst2.Call(vst2::op::kEditOpen, 0, 0, native), 1);
      vst2.Call(vst2::op::kEditIdle);
      // The reference `vst2` dangles from here on, so nothing may use it after the reset.
      effect.reset();
    } else if (GetParam().format == Interface::kVst3) {
      auto& vst3 = static_cast<Vst3Effect&>(*effect).Instance();
      testhost::EditorFrame frame;
      vst3::IPlugView* view = vst3.controller->createView("editor");
      ASSERT_NE(view, nullptr);
      view->setFrame(&frame);
      ASSERT_EQ(view->attached(native, "X11EmbedWindowID"), vst3::kResultOk);
      frame.RunOnce();
      // A host releases the view first, without removed(), then the component.
      view->release();
      effect.reset();
      // One more turn of the run loop, with view and instance both gone, gives a handler still
      // registered there its chance to fire. The frame is a local of this branch and so outlives
      // both.
      frame.RunOnce();
    } else if (GetParam().format == Interface::kClap) {
      auto& clap = static_cast<ClapEffect&>(*effect).Instance();
      ASSERT_TRUE(clap.OpenEditor(parent));
      clap.RunEditorLoopOnce();
      effect.reset();  // destroy with the editor open
    }
    screen->Sync();
    screen->DestroyWindow(parent);
    Count().editor_cycles.fetch_add(1, std::memory_order_relaxed);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, TortureEditor, ::testing::ValuesIn(WithEditors()),
                         [](const auto& info) { return HostedName(info.param); });

}  // namespace
}  // namespace torture
