// The VST2 modules' editors as a Linux host shows them: the editor opcodes with a
// parent window on the test's own X server; the original's in detail, then every
// binary whose plug-in has an editor.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "framework/plug/ModuleContents.h"
#include "tests/editor/X11Fixture.h"
#include "tests/hosts/HostedEffect.h"
#include "tests/hosts/vst2/Vst2TestHost.h"

namespace editor_test {
namespace {

using vst2test::Vst2Instance;

class Vst2Editor : public OnX11 {
 protected:
  void SetUp() override {
    OnX11::SetUp();
    // GTEST_SKIP and a failed ASSERT in the base SetUp leave only that function, so this one has
    // to stop by itself. Without the check, a missing server would lead to a call through the null
    // `screen` below.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(vst2test::BrindleModule().Loaded()) << vst2test::BrindleModule().Error();
    instance = std::make_unique<Vst2Instance>(vst2test::BrindleModule().Entry());
    ASSERT_TRUE(instance->Valid());
    instance->Start();
    // Made last: when an assertion above returns early, `parent` stays 0 and TearDown has no
    // window to destroy.
    parent = screen->CreateParent();
  }
  void TearDown() override {
    // The effect goes before the parent, so an editor left open by a failed test is closed while
    // the window it sits in still exists.
    instance.reset();
    if (parent) screen->DestroyWindow(parent);
  }
  // The lambda picks the effect when it runs, not when it is made, so with `which` null it must
  // not be called after `instance` has been reset.
  std::function<void()> Idle(Vst2Instance* which = nullptr) {
    return [this, which] { (which ? which : instance.get())->Dispatch(vst2::op::kEditIdle); };
  }
  // Begin (43), automate (0) and end (44) calls, as "B", "P", "E".
  std::string EditCalls(int index) {
    std::string kinds;
    for (const vst2test::HostCall& call : instance->Calls()) {
      const char kind = call.opcode == vst2::host_op::kBeginEdit  ? 'B'
                        : call.opcode == vst2::host_op::kAutomate ? 'P'
                        : call.opcode == vst2::host_op::kEndEdit  ? 'E'
                                                                  : 0;
      if (kind == 0) continue;
      // An EXPECT, so a call for another parameter fails the test but still adds its letter. Wait
      // predicates call this method repeatedly, and each pass checks all the calls again.
      EXPECT_EQ(call.index, index);
      kinds += kind;
    }
    return kinds;
  }

  std::unique_ptr<Vst2Instance> instance;
  Window parent = 0;
};

TEST_F(Vst2Editor, RectangleOpenAndTheWindowMatchesTheOffscreenRender) {
  EXPECT_TRUE(instance->Record()->flags & vst2::flags::kHasEditor);
  vst2::Rect* rect = nullptr;
  // The effect answers by writing a rectangle's address into `rect`, which starts null so that a
  // missing answer is noticed.
  ASSERT_EQ(instance->Dispatch(vst2::op::kEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, kEditorWindowHeight);
  EXPECT_EQ(rect->right, 849);
  ASSERT_EQ(instance->Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(parent)), 1);
  const Window window = EditorWindowIn(parent);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(Shows(window, OffscreenRender(), Idle()));
  EXPECT_EQ(instance->Dispatch(vst2::op::kEditClose), 1);
  EXPECT_TRUE(screen->Children(parent).empty());
}

TEST_F(Vst2Editor, DragAndTypedValueReachTheHostAsEdits) {
  ASSERT_EQ(instance->Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(parent)), 1);
  const Window window = EditorWindowIn(parent);
  ASSERT_NE(window, 0u);
  const float start = instance->GetParameter(3);
  instance->ClearCalls();
  // The column of parameter 3: 27 + 309 + 39 = 375. Columns are 103 pixels apart.
  const int x = 27 + 103 * 3 + 39;
  screen->Press(window, x, 79, Button1, 0, 1000);
  screen->Motion(window, x, 40, Button1Mask);
  screen->Release(window, x, 40, Button1, Button1Mask);
  // Waits for at least four calls and leaves the exact sequence to the next check, so a wrong
  // order is reported as a string and not as a timeout.
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return EditCalls(3).size() >= 4; }));
  // One motion is sent, yet two automate calls are expected, both inside a single begin and end
  // pair.
  EXPECT_EQ(EditCalls(3), "BPPE");
  // The drag goes up from y 79 to y 40, which is 39 pixels. With 396 pixels for the whole 0 to 1
  // range, the value rises by about 0.0985.
  EXPECT_NEAR(instance->GetParameter(3), start + 39.0f / 396.0f, 1e-6);
  const std::vector<vst2test::HostCall> automate = instance->CallsWithOpcode(vst2::host_op::kAutomate);
  ASSERT_FALSE(automate.empty());
  // The value the host was told last must be the one the effect now holds.
  EXPECT_NEAR(automate.back().opt, instance->GetParameter(3), 1e-6);

  instance->ClearCalls();
  // Time 9000 is eight seconds after the first press, too late to count as the second click of a
  // double-click. This press lands at y 138, where the click opens the value for typing, and not
  // at y 79, where the drag began.
  screen->Press(window, x, 138, Button1, 0, 9000);
  screen->Release(window, x, 138, Button1, Button1Mask);
  screen->Key(window, XK_5);
  screen->Key(window, XK_Return);
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return EditCalls(3).size() >= 3; }));
  // Two keys are sent but only one automate call is expected: the typed text reaches the host as
  // one value, not key by key.
  EXPECT_EQ(EditCalls(3), "BPE");
  EXPECT_EQ(instance->Text(vst2::op::kGetParamDisplay, 3), "5.0");
  instance->Dispatch(vst2::op::kEditClose);
}

TEST_F(Vst2Editor, OpenCloseRepeatedlyAndTwoInstancesAtOnce) {
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(instance->Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(parent)), 1) << i;
    // A single idle with no wait for the picture, so the close may come before the editor has
    // finished drawing.
    instance->Dispatch(vst2::op::kEditIdle);
    ASSERT_EQ(instance->Dispatch(vst2::op::kEditClose), 1) << i;
    ASSERT_TRUE(screen->Children(parent).empty()) << i;
  }
  Vst2Instance other(vst2test::BrindleModule().Entry());
  ASSERT_TRUE(other.Valid());
  other.Start();
  // Sets the two instances apart. The second expected render below gets the same value, so an
  // editor that drew the other instance's parameters could be told from the right one.
  other.SetParameter(5, 0.0f);
  // Placed below the first parent, which is at 0, 0. If the two overlapped, the covered part of a
  // window could not be read back reliably.
  const Window other_parent = screen->CreateParent(0, X11TestScreen::kParentHeight);
  ASSERT_EQ(instance->Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(parent)), 1);
  ASSERT_EQ(other.Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(other_parent)), 1);
  // Both editors are driven during each wait, so each must show its own picture while the other is
  // also at work.
  auto both = [&] {
    instance->Dispatch(vst2::op::kEditIdle);
    other.Dispatch(vst2::op::kEditIdle);
  };
  EXPECT_TRUE(Shows(EditorWindowIn(parent), OffscreenRender(), both));
  EXPECT_TRUE(Shows(EditorWindowIn(other_parent),
                    OffscreenRender([](plug::IPlugBase& p) { p.SetParameterFromHost(5, 0.0); }), both));
  other.Close();  // closed with its editor open
  EXPECT_TRUE(screen->Children(other_parent).empty());
  screen->DestroyWindow(other_parent);
}

TEST_F(Vst2Editor, ClosingTheEffectWithItsEditorOpen) {
  ASSERT_EQ(instance->Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(parent)), 1);
  instance->Dispatch(vst2::op::kEditIdle);
  // The test sends no kEditClose: ending the effect must take the editor's window along. The reset
  // in TearDown then has nothing left to do, and `parent` is still destroyed there.
  instance.reset();
  EXPECT_TRUE(screen->Children(parent).empty());
}

// Audacity and MusE are GTK 3 and Qt 5 programs: the parent they give has the
// toolkit's visual (GL-capable, or 32-bit ARGB) and a colormap of its own.
TEST_F(Vst2Editor, OpensInParentsOfTheVisualsGtkAndQtHostsGive) {
  using HostVisual = X11TestScreen::HostVisual;
  for (HostVisual which : {HostVisual::kAnotherTrueColor24, HostVisual::kArgb32}) {
    // A server without the visual fails the test instead of skipping it.
    const XVisualInfo* visual = screen->FindHostVisual(which);
    ASSERT_NE(visual, nullptr) << "Xvfb offers no such visual";
    const Window host_parent =
        screen->CreateParent(0, 0, X11TestScreen::kParentWidth, X11TestScreen::kParentHeight, visual);
    ASSERT_EQ(instance->Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(host_parent)), 1)
        << "visual of depth " << visual->depth;
    const Window window = EditorWindowIn(host_parent);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(Shows(window, OffscreenRender(), Idle())) << "visual of depth " << visual->depth;
    EXPECT_EQ(instance->Dispatch(vst2::op::kEditClose), 1);
    EXPECT_TRUE(screen->Children(host_parent).empty());
    // TearDown knows only `parent`, so this window goes here. Its colormap is freed with it.
    screen->DestroyWindow(host_parent);
  }
}

// The plug-ins of the module that have an editor.
std::vector<const plug::PluginDescription*> WithEditors() {
  // The list holds plain pointers that become test parameters, so the descriptions must stay in
  // place until the last test has run.
  std::vector<const plug::PluginDescription*> plugins;
  for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
    if (plugin->has_editor) plugins.push_back(plugin);
  }
  return plugins;
}

// Has no SetUp of its own, because the module to load depends on the parameter; each test body
// makes its instance itself.
class Vst2EveryEditor : public OnX11, public ::testing::WithParamInterface<const plug::PluginDescription*> {};

TEST_P(Vst2EveryEditor, ItsBinaryOpensItAtItsSizeShowingItsOffscreenRenderAndClosesIt) {
  const plug::PluginDescription& plugin = *GetParam();
  const vst2test::Vst2Binary* binary = vst2test::Vst2BinaryOf(plugin.unique_id);
  ASSERT_NE(binary, nullptr);
  vst2test::Vst2Module& module = vst2test::ModuleOf(*binary);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  Vst2Instance instance(module.Entry());
  ASSERT_TRUE(instance.Valid());
  instance.Start();
  EXPECT_TRUE(instance.Record()->flags & vst2::flags::kHasEditor);
  const plug::PixelBuffer expected = OffscreenRender(plugin);
  // OffscreenRender answers an empty buffer when the plug-in's editor is not an IGraphics.
  // Stopping here keeps the later checks from comparing against nothing.
  ASSERT_GT(expected.Width(), 0);
  vst2::Rect* rect = nullptr;
  ASSERT_EQ(instance.Dispatch(vst2::op::kEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  // The expected size comes from the render, so no plug-in's dimensions are written down here.
  // Edges are subtracted, so the rectangle need not start at 0.
  EXPECT_EQ(rect->right - rect->left, expected.Width());
  EXPECT_EQ(rect->bottom - rect->top, expected.Height());
  const Window parent = screen->CreateParent();
  // The same instance is opened three times, and each time it must show the full picture again,
  // not just the first time.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(instance.Dispatch(vst2::op::kEditOpen, 0, 0, AsParent(parent)), 1) << round;
    const Window window = EditorWindowIn(parent);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(Shows(window, expected, [&] { instance.Dispatch(vst2::op::kEditIdle); })) << round;
    EXPECT_EQ(instance.Dispatch(vst2::op::kEditClose), 1);
    EXPECT_TRUE(screen->Children(parent).empty()) << round;
  }
  screen->DestroyWindow(parent);
}

// GoogleTest needs a unique name made of letters, digits and underscores for each case; the name
// function turns the description into one.
INSTANTIATE_TEST_SUITE_P(Plugins, Vst2EveryEditor, ::testing::ValuesIn(WithEditors()),
                         [](const ::testing::TestParamInfo<const plug::PluginDescription*>& info) {
                           return torture::PluginCaseName(*info.param);
                         });

}  // namespace
}  // namespace editor_test
