// The VST3 module's editor as a Linux host shows it: the "editor" view attached to a
// parent window of the test's own X server, driven by the host's run loop.
#include "tests/editor/X11Fixture.h"
#include "tests/hosts/vst3/Vst3TestEffect.h"
#include "tests/hosts/vst3/Vst3TestHostObjects.h"
#include "tests/hosts/vst3/Vst3TestModule.h"

namespace editor_test {
namespace {

using namespace vst3;
using vst3test::RecordingComponentHandler;
using vst3test::TestPlugFrame;
using vst3test::TestRunLoop;
using vst3test::Vst3TestEffect;
using vst3test::Vst3TestModule;

// The VST 3 platform type for X11: what `attached` gets as its parent is a window id carried in a
// pointer, not the address of an object.
constexpr const char* kX11 = "X11EmbedWindowID";

// One effect with its view attached to a parent window, as a host holds it.
struct ShownEffect {
  // `frame` takes the address of `run_loop`, which is declared first and therefore already
  // constructed.
  explicit ShownEffect(IPluginFactory* factory) : frame(&run_loop), effect(factory) {}
  // Stops at the first step that fails. A view that was created stays in `view` even then, so
  // Detach still releases it. The frame must be set before `attached`, because the view reaches
  // the host's run loop through it.
  bool Attach(void* parent) {
    if (!effect.Valid()) return false;
    effect.Prepare();
    effect.controller->setComponentHandler(&handler);
    view = effect.controller->createView("editor");
    if (view == nullptr || view->setFrame(&frame) != kResultOk) return false;
    return view->attached(parent, kX11) == kResultOk;
  }
  // What the host's run loop does: timers fire, the window's descriptor is served.
  void RunLoopOnce() {
    // Walks a copy of the list, since a timer may register or unregister handlers while it runs,
    // which would invalidate iterators into the original.
    for (auto* timer : std::vector<linux_ui::ITimerHandler*>(run_loop.timers)) timer->onTimer();
    // Handlers are called without polling their descriptors first, so they must cope with having
    // nothing to read.
    for (auto [handler, fd] : std::vector<std::pair<linux_ui::IEventHandler*, int>>(run_loop.event_handlers))
      handler->onFDIsSet(fd);
  }
  // Takes the view down in the host's order: out of the window, away from the frame, then the
  // reference given up. Setting `view` to null lets the destructor call this again after a test
  // has already done so.
  void Detach() {
    if (view == nullptr) return;
    view->removed();
    view->setFrame(nullptr);
    view->release();
    view = nullptr;
  }
  ~ShownEffect() { Detach(); }

  // The host's objects outlive the effect that holds references to them.
  TestRunLoop run_loop;
  TestPlugFrame frame;
  RecordingComponentHandler handler;
  Vst3TestEffect effect;
  IPlugView* view = nullptr;
};

class Vst3Editor : public OnX11 {
 protected:
  void SetUp() override {
    OnX11::SetUp();
    // A skip or failure in the base SetUp does not end this one, and `screen` may be null then.
    if (IsSkipped() || HasFatalFailure()) return;
    module = std::make_unique<Vst3TestModule>(Vst3TestModule::BuiltBundle());
    ASSERT_TRUE(module->Loaded()) << module->Error();
    parent = screen->CreateParent();
  }
  void TearDown() override {
    if (parent) screen->DestroyWindow(parent);
    // The module goes last. The effects and views made from its factory are locals of the test
    // bodies and are gone before TearDown runs.
    module.reset();
  }
  std::unique_ptr<Vst3TestModule> module;
  Window parent = 0;
};

TEST_F(Vst3Editor, ViewInTheParentShowsTheOffscreenRender) {
  ShownEffect shown(module->Factory());
  ASSERT_TRUE(shown.Attach(AsParent(parent)));
  EXPECT_EQ(shown.view->isPlatformTypeSupported(kX11), kResultTrue);
  ViewRect size{};
  ASSERT_EQ(shown.view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right - size.left, 849);
  EXPECT_EQ(size.bottom - size.top, kEditorWindowHeight);
  EXPECT_FALSE(shown.run_loop.timers.empty()) << "redraws are timed by the host's run loop";
  const Window window = EditorWindowIn(parent);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(Shows(window, OffscreenRender(), [&] { shown.RunLoopOnce(); }));
  // Detaching must undo everything the view set up: its window, its timers and its descriptor
  // handlers. A handler left behind would be called by the host after the view is gone.
  shown.Detach();
  EXPECT_TRUE(screen->Children(parent).empty());
  EXPECT_TRUE(shown.run_loop.timers.empty());
  EXPECT_TRUE(shown.run_loop.event_handlers.empty());
}

TEST_F(Vst3Editor, DragReachesTheComponentHandlerAsOneEdit) {
  ShownEffect shown(module->Factory());
  ASSERT_TRUE(shown.Attach(AsParent(parent)));
  const Window window = EditorWindowIn(parent);
  ASSERT_NE(window, 0u);
  const double start = shown.effect.controller->getParamNormalized(6);
  // The column of parameter 6: 27 + 618 + 39 = 684.
  const int x = 27 + 103 * 6 + 39;
  screen->Press(window, x, 79, Button1, 0, 1000);
  screen->Motion(window, x, 69, Button1Mask);
  screen->Motion(window, x, 59, Button1Mask);
  screen->Release(window, x, 59, Button1, Button1Mask);
  // Five edits are one begin, three values and one end. The assertion also guarantees that index 3
  // below exists.
  ASSERT_TRUE(IdleUntil([&] { shown.RunLoopOnce(); }, [&] { return shown.handler.Edits().size() >= 5; }));
  std::string kinds;
  for (const auto& e : shown.handler.Edits()) {
    kinds += e.kind;
    EXPECT_EQ(e.id, 6u);
  }
  EXPECT_EQ(kinds, "bpppe");
  // Two motions of 10 pixels each, from y 79 up to y 59, add 20 / 396, about 0.0505. The tolerance
  // can be tighter than in the VST2 test because these values are doubles, not floats.
  EXPECT_NEAR(shown.effect.controller->getParamNormalized(6), start + 20.0 / 396.0, 1e-9);
  // Index 3 is the last of the three values, after the begin at 0 and the values at 1 and 2.
  EXPECT_NEAR(shown.handler.Edits()[3].value, start + 20.0 / 396.0, 1e-9);
}

TEST_F(Vst3Editor, AttachRemoveRepeatedlyAndTwoViewsAtOnce) {
  {
    ShownEffect shown(module->Factory());
    ASSERT_TRUE(shown.Attach(AsParent(parent)));
    // The same view is removed and attached again with its frame left in place, so it must be able
    // to register with the run loop anew each time. The last round leaves it attached, and the end
    // of the block detaches it, which empties `parent` for the next part.
    for (int i = 0; i < 15; ++i) {
      ASSERT_EQ(shown.view->removed(), kResultOk) << i;
      ASSERT_TRUE(screen->Children(parent).empty()) << i;
      ASSERT_EQ(shown.view->attached(AsParent(parent), kX11), kResultOk) << i;
      shown.RunLoopOnce();
    }
  }
  ShownEffect first(module->Factory()), second(module->Factory());
  const Window other_parent = screen->CreateParent(0, X11TestScreen::kParentHeight);
  ASSERT_TRUE(first.Attach(AsParent(parent)));
  ASSERT_TRUE(second.Attach(AsParent(other_parent)));
  auto both = [&] {
    first.RunLoopOnce();
    second.RunLoopOnce();
  };
  EXPECT_TRUE(Shows(EditorWindowIn(parent), OffscreenRender(), both));
  EXPECT_TRUE(Shows(EditorWindowIn(other_parent), OffscreenRender(), both));
  // The second view leaves before its parent is destroyed. The first is detached by its destructor
  // at the end of the body, before TearDown destroys `parent`.
  second.Detach();
  screen->DestroyWindow(other_parent);
}

TEST_F(Vst3Editor, ReleasingTheEffectBeforeTheView) {
  // The host's run loop and frame live on; the effect goes while its view is attached.
  TestRunLoop run_loop;
  TestPlugFrame frame(&run_loop);
  // Held by pointer so that it can be destroyed early. ShownEffect would not do here, because it
  // always detaches the view before its effect goes.
  auto effect = std::make_unique<Vst3TestEffect>(module->Factory());
  ASSERT_TRUE(effect->Valid());
  effect->Prepare();
  IPlugView* view = effect->controller->createView("editor");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  ASSERT_EQ(view->attached(AsParent(parent), kX11), kResultOk);
  for (auto* timer : run_loop.timers) timer->onTimer();
  // From here on the view has no effect behind it, but the reference from createView keeps it
  // alive. It must still remove its window and its timers.
  effect.reset();
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(screen->Children(parent).empty());
  view->setFrame(nullptr);
  view->release();
  EXPECT_TRUE(run_loop.timers.empty());
  EXPECT_EQ(run_loop.References(), 1) << "the view gave back the run loop";
}

}  // namespace
}  // namespace editor_test
