// The UI binary as hosts show it, under the test's own X server: embedded
// through suil in a parent window, at its fixed size, drawing what the editor
// renders offscreen, each plug-in's own editor by its URI; knob drags and typed values leave as port writes inside
// touch gestures, port events move the knobs. Also in parents of other visuals
// than the screen's default (GTK 3's and Qt 5's). And jalv.gtk3 and jalv.qt5,
// real UI hosts, embedding it.

#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "effect/editor/DisplayGeometry.h"
#include "effect/editor/LevelMetersControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/X11ErrorTrap.h"
#include "framework/plug/IPlugBase.h"
#include "host/headless/HeadlessHost.h"
#include "tests/editor/X11Fixture.h"
#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/hosts/lv2/Lv2UiHost.h"
#include "tests/lv2/Lv2Tools.h"

namespace lv2test {
namespace {

using editor_test::IdleUntil;
using Message = Lv2UiHost::Message;

// Port 3 (Release): its knob and its readout, as laid out in the editor.
constexpr int kReleaseKnobX = 27 + 103 * 3 + 39;
constexpr int kKnobY = 79;
constexpr int kReadoutY = 138;

class Lv2UiOnX11 : public editor_test::OnX11 {
 protected:
  void SetUp() override {
    OnX11::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    parent = screen->CreateParent();
    ui = std::make_unique<Lv2UiHost>(parent);
    ASSERT_TRUE(ui->Valid());
  }
  void TearDown() override {
    ui.reset();
    if (parent) screen->DestroyWindow(parent);
  }
  std::function<void()> Idle() {
    return [this] { EXPECT_EQ(ui->Idle(), 0); };
  }
  // The editor's window inside the UI's frame.
  Window Editor() { return EditorWindowIn(static_cast<Window>(ui->Widget())); }
  // The messages, as "G" (grab), "W" (write), "R" (release), all for `port`.
  std::string Kinds(uint32_t port) {
    std::string kinds;
    for (const Message& m : ui->Messages()) {
      EXPECT_EQ(m.port, port);
      kinds += m.kind == Message::kWrite ? 'W' : m.kind == Message::kGrab ? 'G' : 'R';
    }
    return kinds;
  }

  Window parent = 0;
  std::unique_ptr<Lv2UiHost> ui;
};

TEST_F(Lv2UiOnX11, EmbeddedAtItsFixedSizeShowingTheOffscreenRender) {
  const Window widget = static_cast<Window>(ui->Widget());
  ASSERT_EQ(EditorWindowIn(parent), widget);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(screen->Display(), widget, &attributes));
  EXPECT_EQ(attributes.width, 849);
  EXPECT_EQ(attributes.height, kEditorWindowHeight);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(screen->Display(), widget, &hints, &supplied));
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, 849);
  EXPECT_EQ(hints.max_width, 849);
  EXPECT_EQ(hints.min_height, kEditorWindowHeight);
  EXPECT_EQ(hints.max_height, kEditorWindowHeight);
  ASSERT_NE(Editor(), 0u);
  EXPECT_TRUE(Shows(Editor(), editor_test::OffscreenRender(), Idle()));
  // Closing the UI takes its windows with it.
  ui.reset();
  screen->Sync();
  EXPECT_TRUE(screen->Children(parent).empty());
}

// The UI binary offers each plug-in's editor by the plug-in URI the host
// passes: every one embeds at its own editor's size, titled with its name,
// showing what that plug-in's editor renders.
TEST_F(Lv2UiOnX11, EachPluginsUiIsThatPluginsEditor) {
  // One UI on the screen at a time, nothing over it.
  ui.reset();
  screen->DestroyWindow(parent);
  parent = 0;
  int editors = 0;
  for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
    if (!plugin->has_editor) continue;
    SCOPED_TRACE(plugin->identity.lv2_uri);
    ++editors;
    plug::HeadlessHost model(plug::CreatePlug(*plugin));
    ASSERT_NE(model.Plug().Editor(), nullptr);
    const Window own_parent =
        screen->CreateParent(0, 0, model.Plug().Editor()->Width(), model.Plug().Editor()->Height());
    {
      Lv2UiHost other(own_parent, plugin->identity.lv2_uri);
      ASSERT_TRUE(other.Valid());
      const Window widget = static_cast<Window>(other.Widget());
      ASSERT_EQ(EditorWindowIn(own_parent), widget);
      XWindowAttributes attributes;
      ASSERT_TRUE(XGetWindowAttributes(screen->Display(), widget, &attributes));
      EXPECT_EQ(attributes.width, model.Plug().Editor()->Width());
      EXPECT_EQ(attributes.height, model.Plug().Editor()->Height());
      char* title = nullptr;
      ASSERT_TRUE(XFetchName(screen->Display(), widget, &title));
      EXPECT_STREQ(title, plugin->effect_name);
      XFree(title);
      const Window editor = EditorWindowIn(widget);
      ASSERT_NE(editor, 0u);
      EXPECT_TRUE(Shows(editor, editor_test::OffscreenRender(*plugin), [&] { EXPECT_EQ(other.Idle(), 0); }));
    }
    screen->DestroyWindow(own_parent);
  }
  EXPECT_GT(editors, 1);
}

TEST_F(Lv2UiOnX11, ADragAndATypedValueArePortWritesInsideTouchGestures) {
  plug::HeadlessHost model(plug::CreatePlug(*plug::ModulePlugins()[0]));
  const plug::PlugParameter& release = *model.Plug().ParameterAt(3);
  const Window editor = Editor();
  ASSERT_NE(editor, 0u);
  screen->Press(editor, kReleaseKnobX, kKnobY, Button1, 0, 1000);
  screen->Motion(editor, kReleaseKnobX, 40, Button1Mask);
  screen->Release(editor, kReleaseKnobX, 40, Button1, Button1Mask);
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return Kinds(3).find('R') != std::string::npos; }));
  const std::string drag = Kinds(3);
  EXPECT_EQ(drag.front(), 'G');
  EXPECT_EQ(drag.back(), 'R');
  EXPECT_EQ(drag.find_first_not_of('W', 1), drag.size() - 1) << drag;
  ASSERT_GE(drag.size(), 3u);
  // A plain value in milliseconds, after the editor's own taper.
  const float dragged = ui->Messages()[drag.size() - 2].value;
  EXPECT_NEAR(dragged, release.NormalizedToPlain(release.PlainToNormalized(10.0) + 39.0 / 396.0), 1e-4);

  ui->ClearMessages();
  screen->Press(editor, kReleaseKnobX, kReadoutY, Button1, 0, 9000);
  screen->Release(editor, kReleaseKnobX, kReadoutY, Button1, Button1Mask);
  screen->Key(editor, XK_5);
  screen->Key(editor, XK_Return);
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return Kinds(3).size() >= 3; }));
  EXPECT_EQ(Kinds(3), "GWR");
  EXPECT_EQ(ui->Messages()[1].value, 5.0f);
}

TEST_F(Lv2UiOnX11, TheWheelAndADoubleClickArePortWritesToo) {
  plug::HeadlessHost model(plug::CreatePlug(*plug::ModulePlugins()[0]));
  const plug::PlugParameter& ratio = *model.Plug().ParameterAt(2);
  const Window editor = Editor();
  ASSERT_NE(editor, 0u);
  screen->Press(editor, 269, kKnobY, Button4);  // wheel up over Attack Ratio
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return Kinds(2).size() >= 3; }));
  EXPECT_EQ(Kinds(2), "GWR");
  EXPECT_FLOAT_EQ(ui->Messages()[1].value,
                  static_cast<float>(ratio.NormalizedToPlain(ratio.PlainToNormalized(10.0) + 0.01)));
  // Two presses 100 ms apart at one place: a double click, back to the default.
  ui->ClearMessages();
  screen->Press(editor, 269, kKnobY, Button1, 0, 5000);
  screen->Release(editor, 269, kKnobY, Button1, Button1Mask);
  screen->Press(editor, 269, kKnobY, Button1, 0, 5100);
  screen->Release(editor, 269, kKnobY, Button1, Button1Mask);
  auto last_write = [&] {
    for (auto m = ui->Messages().rbegin(); m != ui->Messages().rend(); ++m)
      if (m->kind == Message::kWrite) return m->value;
    return -1.0f;
  };
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return Kinds(2).size() >= 6; })) << Kinds(2);
  EXPECT_EQ(Kinds(2).back(), 'R');
  EXPECT_EQ(last_write(), 10.0f);
}

TEST_F(Lv2UiOnX11, PortEventsMoveTheKnobsWithoutAnEcho) {
  ASSERT_NE(Editor(), 0u);
  ui->PortEvent(5, -60.0f);  // Threshold at its minimum
  ui->PortEvent(0, std::nanf(""));  // ignored
  ui->PortEvent(99, 1.0f);          // no such port
  const plug::PixelBuffer expected =
      editor_test::OffscreenRender([](plug::IPlugBase& p) { p.SetParameterFromHost(5, 0.0); });
  EXPECT_TRUE(Shows(Editor(), expected, Idle()));
  EXPECT_TRUE(ui->Messages().empty());
}

// A host that applies a preset by setting the control ports and sends the UI no
// port events for them: where it gives the UI instance and data access, the knobs
// follow the values the DSP instance runs with, and nothing is written back.
TEST_F(Lv2UiOnX11, TheKnobsFollowTheInstanceWhereTheHostSendsNoPortEvents) {
  Lv2Instance dsp(48000.0);
  ASSERT_TRUE(dsp.Valid());
  ui.reset();
  ui = std::make_unique<Lv2UiHost>(parent, kPluginUri, &dsp);
  ASSERT_TRUE(ui->Valid());
  ASSERT_NE(Editor(), 0u);
  dsp.SetControl(5, -60.0f);  // Threshold at its minimum, as a preset might set it
  std::vector<float> input(64, 0.0f), transient(64), sustain(64);
  dsp.Run(input.data(), transient.data(), sustain.data(), 64);
  const plug::PixelBuffer expected =
      editor_test::OffscreenRender([](plug::IPlugBase& p) { p.SetParameterFromHost(5, 0.0); });
  EXPECT_TRUE(Shows(Editor(), expected, Idle()));
  EXPECT_TRUE(ui->Messages().empty());
  ui.reset();
}

// A UI opened on an instance that last ran with other values than the host's ports
// hold now (a preset chosen while stopped): the port events win, the stale run does not.
TEST_F(Lv2UiOnX11, AReopenedUiShowsThePortsNotWhatTheInstanceLastRanWith) {
  Lv2Instance dsp(48000.0);
  ASSERT_TRUE(dsp.Valid());
  dsp.SetControl(5, -60.0f);
  std::vector<float> input(64, 0.0f), transient(64), sustain(64);
  dsp.Run(input.data(), transient.data(), sustain.data(), 64);
  dsp.SetControl(5, -30.0f);  // set by the host, not run since
  ui.reset();
  ui = std::make_unique<Lv2UiHost>(parent, kPluginUri, &dsp);
  ASSERT_TRUE(ui->Valid());
  ASSERT_NE(Editor(), 0u);
  ui->PortEvent(5, -30.0f);
  // Idled as a host does, a while, before looking: a stale value would have landed.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ui->Idle(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(Shows(Editor(), editor_test::OffscreenRender(), Idle()));
  ui.reset();
}

// The DSP instance's meter ports, as the host passes their values to the UI, drive
// the editor's display; when they stop coming, the display's meters fall.
TEST_F(Lv2UiOnX11, MeterPortEventsShowInTheDisplayAndFallWhenTheyStop) {
  ASSERT_NE(Editor(), 0u);
  // Where the input meter's bar stands, from an editor like the UI's.
  plug::HeadlessHost offscreen(plug::CreatePlug(kBrindleDescription));
  auto* graphics = dynamic_cast<plug::IGraphics*>(offscreen.Plug().Editor());
  ASSERT_NE(graphics, nullptr);
  auto* meters = dynamic_cast<LevelMetersControl*>(graphics->ControlAt(graphics->ControlCount() - 1));
  ASSERT_NE(meters, nullptr);
  const plug::PixelRect bar = meters->Bars()[0].rect;  // the input's
  const int x = bar.left + 2, y = live_display::RowOf(-12.0, bar);
  const auto lit = [&] {
    return screen->Screenshot(Editor(), graphics->Width(), graphics->Height()).At(x, y) ==
           live_display::colours::kInput;
  };
  EXPECT_FALSE(lit());
  const uint32_t level_in = 11;  // after the eight controls and the three audio ports
  ASSERT_TRUE(IdleUntil(
      [&] {
        ui->PortEvent(level_in, -6.0f);
        EXPECT_EQ(ui->Idle(), 0);
      },
      lit));
  // No more values: within a second the bar is below -12 dB.
  EXPECT_TRUE(IdleUntil(Idle(), [&] { return !lit(); }, 1500));
  EXPECT_TRUE(ui->Messages().empty()) << "the meters are the host's to write";
}

TEST_F(Lv2UiOnX11, TwoUisAtOnce) {
  const Window other_parent = screen->CreateParent(0, editor_test::X11TestScreen::kParentHeight);
  {
    Lv2UiHost other(other_parent);
    ASSERT_TRUE(other.Valid());
    other.PortEvent(5, -60.0f);
    auto both = [&] {
      ui->Idle();
      other.Idle();
    };
    EXPECT_TRUE(Shows(Editor(), editor_test::OffscreenRender(), both));
    EXPECT_TRUE(Shows(EditorWindowIn(static_cast<Window>(other.Widget())),
                      editor_test::OffscreenRender([](plug::IPlugBase& p) { p.SetParameterFromHost(5, 0.0); }),
                      both));
  }
  screen->Sync();
  EXPECT_TRUE(screen->Children(other_parent).empty());
  screen->DestroyWindow(other_parent);
}

// Hosts destroy their container before or after the UI's cleanup; a parent
// that is not (or no longer) there must not end the host through Xlib's error handler.
TEST_F(Lv2UiOnX11, AParentDestroyedFirstOrMissingAltogether) {
  EXPECT_EQ(ui->Idle(), 0);
  screen->DestroyWindow(parent);
  parent = 0;
  screen->Sync();
  ui->Idle();
  ui.reset();
  const Window missing = screen->CreateParent();
  screen->DestroyWindow(missing);
  screen->Sync();
  Lv2UiHost orphan(missing);
  EXPECT_FALSE(orphan.Valid());
}

// Hosts built on GTK 3 and Qt 5 give the UI a parent of another visual than the
// screen's default one, with its own colormap; the UI's frame takes the parent's
// visual, the editor inside it too.
using HostVisual = editor_test::X11TestScreen::HostVisual;

class Lv2UiInHostVisual : public editor_test::OnX11,
                          public ::testing::WithParamInterface<HostVisual> {};

TEST_P(Lv2UiInHostVisual, OpensInTheParentsVisualShowingTheOffscreenRender) {
  const XVisualInfo* visual = screen->FindHostVisual(GetParam());
  ASSERT_NE(visual, nullptr) << "Xvfb offers no such visual";
  const Window parent = screen->CreateParent(0, 0, editor_test::X11TestScreen::kParentWidth,
                                             editor_test::X11TestScreen::kParentHeight, visual);
  {
    Lv2UiHost ui(parent);
    ASSERT_TRUE(ui.Valid());
    const Window frame = static_cast<Window>(ui.Widget());
    ASSERT_EQ(EditorWindowIn(parent), frame);
    const Window editor = EditorWindowIn(frame);
    ASSERT_NE(editor, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(screen->Display(), editor, &attributes));
    EXPECT_EQ(attributes.visual, visual->visual);
    EXPECT_TRUE(Shows(editor, editor_test::OffscreenRender(), [&] { ui.Idle(); }));
  }
  screen->Sync();
  EXPECT_TRUE(screen->Children(parent).empty());
  screen->DestroyWindow(parent);
}

INSTANTIATE_TEST_SUITE_P(Visuals, Lv2UiInHostVisual,
                         ::testing::Values(HostVisual::kAnotherTrueColor24, HostVisual::kArgb32),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// The window named `name` below `window`, searched depth first; 0 when none.
Window FindNamedWindow(Display* display, Window window, const char* name) {
  char* window_name = nullptr;
  if (XFetchName(display, window, &window_name) && window_name != nullptr) {
    const bool same = std::string(window_name) == name;
    XFree(window_name);
    if (same) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i)
    found = FindNamedWindow(display, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

// The top-level window (a child of the root) that holds `window`.
Window TopLevelOf(Display* display, Window window) {
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

std::string ClassOf(Display* display, Window window) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return {};
  const std::string name = hint.res_name != nullptr ? hint.res_name : "";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return name;
}

// jalv's GTK 3 and Qt 5 front ends as real UI hosts: each embeds the UI (through
// suil) in a window of its toolkit's visual, GL-capable and not the screen's
// default one under this Xvfb.
class JalvOnX11 : public editor_test::OnX11, public ::testing::WithParamInterface<const char*> {};

TEST_P(JalvOnX11, EmbedsTheEditorInItsWindowShowingTheOffscreenRender) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "jalv cannot load a module built with a sanitizer";
#endif
  const char* jalv_program = GetParam();
  if (!HaveProgram(jalv_program) || !HaveProgram("jackd") || !HaveProgram("jack_lsp"))
    GTEST_SKIP() << jalv_program << ", jackd or jack_lsp missing";
  TempFolder work;
  const JackServer jack(work.Path(), "brindle-lv2-ui-test");
  ASSERT_TRUE(jack.Up()) << "no JACK server: " << jack.Log();
  setenv("JACK_DEFAULT_SERVER", jack.Name().c_str(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  // A folder with only our bundle in it, for jalv's search.
  const std::filesystem::path bundles = work.Path() / "lv2";
  std::filesystem::create_directory(bundles);
  std::filesystem::create_symlink(Lv2World::BuiltBundle(), bundles / "Brindle.lv2");
  setenv("LV2_PATH", bundles.c_str(), 1);
  const std::string log = (work.Path() / "jalv.log").string();
  // The diagnostics say why, should the editor not open.
  BackgroundProcess jalv(
      {"env", "BRINDLE_DEBUG=1", jalv_program, "-n", "brindle-ui", "urn:dunmarsh:brindle"}, log);
  Display* display = screen->Display();
  Window editor = 0;
  IdleUntil([] {},
            [&] {
              // jalv's windows come and go while the tree is walked: a window gone
              // between two requests is no failure.
              plug::XErrorTrap trap(display);
              editor = FindNamedWindow(display, DefaultRootWindow(display), "Brindle editor");
              XWindowAttributes attributes;
              return editor != 0 && XGetWindowAttributes(display, editor, &attributes) &&
                     attributes.map_state == IsViewable;
            },
            20000);
  ASSERT_NE(editor, 0u) << "no embedded editor; " << jalv_program
                        << " said: " << RunCommand("cat " + Quoted(log)).output;
  EXPECT_EQ(ClassOf(display, TopLevelOf(display, editor)), jalv_program)
      << "the editor is not inside " << jalv_program << "'s window";
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, editor, &attributes));
  // Not the default one where the toolkit found GL visuals (as under this Xvfb).
  RecordProperty("visual", std::to_string(XVisualIDFromVisual(attributes.visual)));
  RecordProperty(
      "default_visual",
      std::to_string(XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)))));
  EXPECT_TRUE(Shows(editor, editor_test::OffscreenRender(), [] {}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, JalvOnX11, ::testing::Values("jalv.gtk3", "jalv.qt5"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace lv2test
