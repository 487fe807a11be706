// The adapter with a recording editor in place of the effect's: the editor view
// and its run-loop wiring, editor edits reported to the host, and failures that
// must stay inside the module.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/vst3/IPlugVST3.h"
#include "host/vst3/Vst3Factory.h"
#include "tests/vst3/FakeEditorPlug.h"
#include "tests/hosts/vst3/Vst3TestEffect.h"
#include "tests/hosts/vst3/Vst3TestHostObjects.h"

namespace vst3test {
namespace {

using namespace vst3;

// A made-up window number carried as a pointer. FakeEditor only stores it, so it is compared with
// opened_with and not dereferenced.
void* const kParentWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(0x3a00007));

// Builds the adapter directly, without the factory, around a plug with a recording editor. The
// test holds one reference to the effect through controller_, and editor_ points into that effect,
// so it is good only as long as the effect lives.
class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options outlive a test, so they go back to their defaults before the constructor below
    // makes the plug that reads them.
    NextFakePlug() = FakePlugOptions{};
    effect_ = new plug::IPlugVST3(*plug::ModulePlugins()[0]);
    controller_ = static_cast<IEditController*>(effect_);
    ASSERT_EQ(controller_->initialize(&host_), kResultOk);
    // The editor exists only once the plug has been built, so this has to follow the construction
    // of the effect.
    editor_ = LastFakeEditor();
    ASSERT_NE(editor_, nullptr);
  }
  void TearDown() override {
    // A test that has already given up its reference sets controller_ to null to skip this.
    if (controller_ != nullptr) {
      controller_->terminate();
      controller_->release();
    }
    // The one reference left is the host object's own; a higher count would mean that the adapter
    // kept the host context after terminate().
    EXPECT_EQ(host_.References(), 1);
  }

  // The caller owns the reference it gets and must release the view, which otherwise keeps the
  // effect alive past TearDown.
  IPlugView* CreateView() { return controller_->createView("editor"); }

  TestHostApplication host_;
  plug::IPlugVST3* effect_ = nullptr;
  IEditController* controller_ = nullptr;
  FakeEditor* editor_ = nullptr;
};

TEST_F(AdapterTest, CreatesEditorViewsByNameOnly) {
  EXPECT_EQ(controller_->createView(nullptr), nullptr);
  // The name is matched with its case, so a capital letter is enough to be refused.
  EXPECT_EQ(controller_->createView("Editor"), nullptr);
  IPlugView* first = CreateView();
  IPlugView* second = CreateView();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);  // a fresh view for each request
  EXPECT_EQ(first->release(), 0u);
  EXPECT_EQ(second->release(), 0u);
  EXPECT_EQ(editor_->opens, 0);  // no window without attached()
}

TEST_F(AdapterTest, ViewDescribesTheEditor) {
  IPlugView* view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kInvalidArgument);
  // Starts with four equal non-zero numbers, so a field that getSize left alone would still read
  // 7.
  ViewRect size{7, 7, 7, 7};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.left, 0);
  EXPECT_EQ(size.top, 0);
  EXPECT_EQ(size.right, 849);
  EXPECT_EQ(size.bottom, 155);
  EXPECT_EQ(view->canResize(), kResultFalse);
  // Asks for 1990 by 1980 and must come back as 849 by 155. Only the differences are checked,
  // which leaves the position of the rectangle open.
  ViewRect wanted{10, 20, 2000, 2000};
  ASSERT_EQ(view->checkSizeConstraint(&wanted), kResultOk);
  EXPECT_EQ(wanted.right - wanted.left, 849);
  EXPECT_EQ(wanted.bottom - wanted.top, 155);
  EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
  EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
  EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
  EXPECT_EQ(view->onWheel(-1.0f), kResultFalse);
  void* object = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugView::iid.data(), &object), kResultOk);
  EXPECT_EQ(object, view);
  // Gives back the reference the successful query added. The view lives on through the one from
  // createView, so the next call is still valid.
  view->release();
  // The view is an object of its own and does not lead back to the controller's interface.
  EXPECT_EQ(view->queryInterface(IEditController::iid.data(), &object), kNoInterface);
  view->release();
}

TEST_F(AdapterTest, AttachedWindowRunsOnTheFramesRunLoop) {
  TestRunLoop run_loop;
  TestPlugFrame frame(&run_loop);
  IPlugView* view = CreateView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  ASSERT_EQ(view->attached(kParentWindow, "X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(editor_->opens, 1);
  EXPECT_EQ(editor_->opened_with, kParentWindow);
  ASSERT_EQ(run_loop.timers.size(), 1u);
  ASSERT_EQ(run_loop.event_handlers.size(), 1u);
  // 17 is FakeEditor's default event_fd, so the view has registered the editor's own descriptor.
  EXPECT_EQ(run_loop.event_handlers[0].second, 17);
  // A second attach while attached is refused.
  EXPECT_EQ(view->attached(kParentWindow, "X11EmbedWindowID"), kResultFalse);

  // The test plays the run loop by calling the registered handlers itself. The timer and the
  // descriptor each lead to one Idle(), which makes two.
  run_loop.timers[0]->onTimer();
  run_loop.event_handlers[0].first->onFDIsSet(17);
  EXPECT_EQ(editor_->idles, 2);

  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(editor_->closes, 1);
  // Both registrations must be gone once the window closes, or the run loop would go on calling
  // into a view that has no window.
  EXPECT_TRUE(run_loop.timers.empty());
  EXPECT_TRUE(run_loop.event_handlers.empty());
  EXPECT_EQ(run_loop.References(), 1);
  EXPECT_EQ(view->removed(), kResultFalse);
  // Clearing the frame makes the view drop its reference, so the count on the next line is back to
  // the frame's own.
  EXPECT_EQ(view->setFrame(nullptr), kResultOk);
  EXPECT_EQ(frame.References(), 1);
  EXPECT_EQ(view->release(), 0u);
}

TEST_F(AdapterTest, RunLoopFromTheHostContextWhenTheFrameHasNone) {
  TestRunLoop run_loop;
  // This frame offers no run loop, which leaves the host context as the only place to find one.
  TestPlugFrame frame(nullptr);
  // A context that offers the run loop: re-initialise with it.
  controller_->terminate();
  // The run loop itself is passed as the context. SetUp's initialisation with host_ had to be
  // ended first.
  ASSERT_EQ(controller_->initialize(&run_loop), kResultOk);
  IPlugView* view = CreateView();
  ASSERT_NE(view, nullptr);
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(kParentWindow, "X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(run_loop.timers.size(), 1u);
  view->release();  // releasing an attached view closes it first
  EXPECT_EQ(editor_->closes, 1);
  EXPECT_TRUE(run_loop.timers.empty());
  // The view was released without setFrame(nullptr), so its destruction must also let go of the
  // frame.
  EXPECT_EQ(frame.References(), 1);
  controller_->terminate();
  EXPECT_EQ(run_loop.References(), 1);
  // Puts back the state TearDown expects. The local run loop is about to go out of scope, so the
  // controller must not be left holding it.
  controller_->initialize(&host_);
}

TEST_F(AdapterTest, WithoutARunLoopTheWindowStillOpens) {
  IPlugView* view = CreateView();
  ASSERT_NE(view, nullptr);
  // No frame has been set, so nothing drives Idle() here; opening and closing must work all the
  // same.
  ASSERT_EQ(view->attached(kParentWindow, "X11EmbedWindowID"), kResultOk);
  EXPECT_TRUE(editor_->open);
  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_FALSE(editor_->open);
  view->release();
}

TEST_F(AdapterTest, RefusedAttachmentsOpenNothing) {
  TestRunLoop run_loop;
  TestPlugFrame frame(&run_loop);
  IPlugView* view = CreateView();
  ASSERT_NE(view, nullptr);
  view->setFrame(&frame);
  // The editor would still open at this point, so if one of these three calls reached OpenWindow,
  // it would show in `opens`.
  EXPECT_EQ(view->attached(kParentWindow, "HWND"), kResultFalse);
  EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kInvalidArgument);
  EXPECT_EQ(view->attached(kParentWindow, nullptr), kInvalidArgument);
  // An editor that declines gives kResultFalse, while one that throws gives kInternalError.
  // OpenWindow counts only after both checks, so `opens` stays at 0 in either case.
  editor_->open_succeeds = false;
  EXPECT_EQ(view->attached(kParentWindow, "X11EmbedWindowID"), kResultFalse);
  editor_->open_succeeds = true;
  editor_->throw_on_open = true;
  EXPECT_EQ(view->attached(kParentWindow, "X11EmbedWindowID"), kInternalError);
  EXPECT_EQ(editor_->opens, 0);
  EXPECT_TRUE(run_loop.timers.empty());
  view->release();
  // Refused attachments must not cost a reference: releasing the view alone brings the frame back
  // to its own count.
  EXPECT_EQ(frame.References(), 1);
}

TEST_F(AdapterTest, EditorFailuresDuringIdleStayInside) {
  TestRunLoop run_loop;
  TestPlugFrame frame(&run_loop);
  IPlugView* view = CreateView();
  ASSERT_NE(view, nullptr);
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(kParentWindow, "X11EmbedWindowID"), kResultOk);
  editor_->throw_on_idle = true;
  // Idle() counts before it throws, so a count of 1 proves that the call got through. An exception
  // leaving onTimer would fail the test here.
  run_loop.timers[0]->onTimer();
  EXPECT_EQ(editor_->idles, 1);
  view->removed();
  view->setFrame(nullptr);
  view->release();
}

TEST_F(AdapterTest, ViewKeepsTheEffectAlive) {
  IPlugView* view = CreateView();
  ASSERT_NE(view, nullptr);
  controller_->terminate();
  // Two references existed, the test's and the view's. release() returns what is left, so 1 shows
  // that the view holds the effect.
  EXPECT_EQ(controller_->release(), 1u);  // the view's reference remains
  // Tells TearDown that the test's reference is gone; a second terminate and release would act on
  // an effect that is no longer ours.
  controller_ = nullptr;
  ViewRect size{};
  EXPECT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(view->release(), 0u);  // the effect goes with it
}

TEST_F(AdapterTest, EditorEditsReachTheComponentHandler) {
  RecordingComponentHandler handler;
  ASSERT_EQ(controller_->setComponentHandler(&handler), kResultOk);
  // A single set outside a gesture is wrapped in its own begin and end, giving b, p, e. Between
  // BeginEdit and EndEdit each set adds only a p, so the four calls for parameter 6 give b, p, p,
  // e, and the total is 3 + 4 = 7.
  effect_->Plug().SetParameterFromEditor(3, 0.25);
  effect_->Plug().BeginEditFromEditor(6);
  effect_->Plug().SetParameterFromEditor(6, 0.5);
  effect_->Plug().SetParameterFromEditor(6, 0.75);
  effect_->Plug().EndEditFromEditor(6);
  const auto& edits = handler.Edits();
  ASSERT_EQ(edits.size(), 7u);
  EXPECT_EQ(edits[0].kind, 'b');
  EXPECT_EQ(edits[0].id, 3u);
  EXPECT_EQ(edits[1].kind, 'p');
  EXPECT_EQ(edits[1].id, 3u);
  EXPECT_DOUBLE_EQ(edits[1].value, 0.25);
  EXPECT_EQ(edits[2].kind, 'e');
  EXPECT_EQ(edits[3].kind, 'b');
  EXPECT_EQ(edits[3].id, 6u);
  EXPECT_EQ(edits[4].kind, 'p');
  EXPECT_EQ(edits[5].kind, 'p');
  EXPECT_DOUBLE_EQ(edits[5].value, 0.75);
  EXPECT_EQ(edits[6].kind, 'e');
  EXPECT_DOUBLE_EQ(controller_->getParamNormalized(3), 0.25);

  // Without a handler, edits still change the parameter.
  ASSERT_EQ(controller_->setComponentHandler(nullptr), kResultOk);
  effect_->Plug().SetParameterFromEditor(3, 0.5);
  // Still the seven edits from before: once detached, the handler hears nothing more.
  EXPECT_EQ(handler.Edits().size(), 7u);
  EXPECT_DOUBLE_EQ(controller_->getParamNormalized(3), 0.5);
  EXPECT_EQ(handler.References(), 1);
}

TEST_F(AdapterTest, StateRestoreRefreshesTheEditor) {
  std::vector<uint8_t> bytes(68, 0);
  MemoryStream stream(bytes);
  // SetUp may already have caused refreshes, so only the growth from here on counts.
  const int before = editor_->refreshes;
  ASSERT_EQ(controller_->setControllerState(&stream), kResultOk);
  EXPECT_GT(editor_->refreshes, before);
}

// Stands outside AdapterTest, whose SetUp insists on an editor.
TEST(AdapterWithoutEditorTest, NoViewWithoutAnEditor) {
  NextFakePlug() = FakePlugOptions{};
  NextFakePlug().with_editor = false;
  auto* effect = new plug::IPlugVST3(*plug::ModulePlugins()[0]);
  auto* controller = static_cast<IEditController*>(effect);
  EXPECT_EQ(controller->createView("editor"), nullptr);
  // The refused view took no reference, so this release is the last one and destroys the effect.
  EXPECT_EQ(controller->release(), 0u);
  NextFakePlug() = FakePlugOptions{};
}

TEST(AdapterFactoryTest, AFailingEffectConstructionIsReportedNotThrown) {
  NextFakePlug() = FakePlugOptions{};
  NextFakePlug().fail_creation = true;
  // Starts as a non-null pointer, so finding null afterwards shows that the factory cleared it on
  // failure.
  void* object = reinterpret_cast<void*>(1);
  // The fake description keeps Brindle's identity, so this class id is found and the call gets as
  // far as CreatePlug, which throws.
  EXPECT_EQ(Vst3Factory::Instance().createInstance(reinterpret_cast<const char*>(kExpectedClassId),
                                                   IComponent::iid.data(), &object),
            kInternalError);
  EXPECT_EQ(object, nullptr);
  // The options are shared by the whole program, so a left-over fail_creation would break the next
  // test that builds a plug without resetting them.
  NextFakePlug() = FakePlugOptions{};
}

}  // namespace
}  // namespace vst3test
