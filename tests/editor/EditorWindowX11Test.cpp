/*
 * Drives the effect's editor as an X11 host would: it embeds the editor in a parent window, sends
 * mouse and key events and calls Idle. Input goes from the test's X events through the editor
 * window to the controls, and from there to the parameters and the edits the headless host
 * records. Pictures go the other way and are compared with an offscreen render of the same
 * parameter values. Nothing moves by itself, so waits are given an idle function to run the
 * editor. Each test opens the window itself, while the fixture closes the editor and only then
 * destroys the parent.
 */
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "effect/BrindleDescription.h"
#include "effect/editor/DisplayGeometry.h"
#include "effect/editor/LevelMetersControl.h"
#include "tests/editor/X11Fixture.h"

namespace editor_test {
namespace {

class EditorWindow : public OnX11 {
 protected:
  // The base may skip or fail its own setup, and without a screen nothing below can run. In that
  // case graphics and parent keep their null values, which TearDown checks for.
  void SetUp() override {
    OnX11::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    host = std::make_unique<plug::HeadlessHost>(plug::CreatePlug(kBrindleDescription));
    graphics = dynamic_cast<plug::IGraphics*>(host->Plug().Editor());
    ASSERT_NE(graphics, nullptr);
    parent = screen->CreateParent();
  }
  // The editor closes before its parent goes, since destroying an X window destroys its children
  // too. Tests that have already given up the editor or the parent set the member to null or 0 to
  // skip that step.
  void TearDown() override {
    if (graphics) graphics->CloseWindow();
    if (parent) screen->DestroyWindow(parent);
  }
  // Gives 0 when the editor refuses the parent, so one check against 0 covers both a refused open
  // and a missing child window.
  Window Open() {
    if (!graphics->OpenWindow(AsParent(parent))) return 0;
    return EditorWindowIn(parent);
  }
  // The function reads graphics when it is called, not when it is made, so it must not run after a
  // test has set graphics to null.
  std::function<void()> Idle() {
    return [this] { graphics->Idle(); };
  }
  // Writes the recorded edits as one letter each, in order: one whole gesture with a single change
  // reads "BPE". Comparing the string checks order and count together.
  std::string Kinds() {
    std::string kinds;
    for (const auto& e : host->Edits())
      kinds += e.kind == Edit::kBegin ? 'B' : e.kind == Edit::kPerform ? 'P' : 'E';
    return kinds;
  }

  std::unique_ptr<plug::HeadlessHost> host;
  // Not owned: it points into the plug that host holds and is dangling once host is reset.
  plug::IGraphics* graphics = nullptr;
  Window parent = 0;
};

TEST_F(EditorWindow, OpensAsAnEmbeddedChildShowingTheOffscreenRender) {
  const Window window = Open();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(graphics->IsWindowOpen());
  EXPECT_GE(graphics->EventFd(), 0);
  EXPECT_TRUE(screen->HasProperty(window, "_XEMBED_INFO"));
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(screen->Display(), window, &attributes));
  EXPECT_EQ(attributes.width, 849);
  EXPECT_EQ(attributes.height, kEditorWindowHeight);
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_TRUE(Shows(window, OffscreenRender(), Idle()));
}

// The pointer goes from y 79 to 59, 20 pixels up, and the knob gains 20 / 396, about 0.0505. The
// offscreen render is then given the value reached, so that the picture is compared at exactly the
// same knob position.
TEST_F(EditorWindow, DragThroughWindowEventsMovesTheKnobAndRedraws) {
  const Window window = Open();
  ASSERT_NE(window, 0u);
  const double start = host->Plug().GetParameterNormalized(0);
  screen->Press(window, 66, 79, Button1, 0, 1000);
  screen->Motion(window, 66, 69, Button1Mask);
  screen->Motion(window, 66, 59, Button1Mask);
  screen->Release(window, 66, 59, Button1, Button1Mask);
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return host->Edits().size() >= 5; }));
  EXPECT_EQ(Kinds(), "BPPPE");
  EXPECT_NEAR(host->Plug().GetParameterNormalized(0), start + 20.0 / 396.0, 1e-9);
  const double value = host->Plug().GetParameterNormalized(0);
  EXPECT_TRUE(Shows(window, OffscreenRender([&](plug::IPlugBase& p) { p.SetParameterFromHost(0, value); }),
                    Idle()));
}

TEST_F(EditorWindow, WheelDoubleClickAndTypedValue) {
  const Window window = Open();
  ASSERT_NE(window, 0u);
  const double start = host->Plug().GetParameterNormalized(2);
  // One wheel step is a whole gesture of its own, hence three edits, and adds 0.01 to the
  // normalized value. It also moves the parameter off its default, so the double click below has
  // something to put back.
  screen->Press(window, 269, 79, Button4);  // wheel up over Attack Ratio
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return host->Edits().size() >= 3; }));
  EXPECT_NEAR(host->Plug().GetParameterNormalized(2), start + 0.01, 1e-12);

  // Two presses 100 ms apart at one place: a double click, back to the default.
  host->ClearEdits();
  screen->Press(window, 269, 79, Button1, 0, 5000);
  screen->Release(window, 269, 79, Button1, Button1Mask);
  screen->Press(window, 269, 79, Button1, 0, 5100);
  screen->Release(window, 269, 79, Button1, Button1Mask);
  // Waits for six edits from the two clicks together; stopping sooner could read the value before
  // the second press has reset it.
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return host->Edits().size() >= 6; }));
  EXPECT_NEAR(host->Plug().GetParameterNormalized(2), start, 1e-12);

  // The readout: press, type 42, Enter. The entry takes the keyboard from the host's
  // window and gives it back when it closes.
  XSetInputFocus(screen->Display(), parent, RevertToParent, CurrentTime);
  // The parent has to hold the focus before the press, or the last check could not tell that
  // closing the entry gave it back.
  screen->Sync();
  host->ClearEdits();
  // Comes 3900 ms after the previous press, and at another place, so it counts as a single click.
  screen->Press(window, 269, 138, Button1, 0, 9000);
  screen->Release(window, 269, 138, Button1, Button1Mask);
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return graphics->ActiveValueEntry() != nullptr; }));
  {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(screen->Display(), &focus, &revert);
    EXPECT_EQ(focus, window) << "typing goes to the entry";
  }
  screen->Key(window, XK_4);
  screen->Key(window, XK_2);
  screen->Key(window, XK_Return);
  ASSERT_TRUE(IdleUntil(Idle(), [&] { return graphics->ActiveValueEntry() == nullptr; }));
  // The typed number is in the parameter's own units, so CurrentValue is compared here and not the
  // normalized value.
  EXPECT_DOUBLE_EQ(host->Plug().ParameterAt(2)->CurrentValue(), 42.0);
  EXPECT_EQ(Kinds(), "BPE");
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(screen->Display(), &focus, &revert);
  EXPECT_EQ(focus, parent);
}

TEST_F(EditorWindow, HostAutomationIsRedrawnAtTheFrameRate) {
  const Window window = Open();
  ASSERT_NE(window, 0u);
  // The first picture must be up before the parameter changes; otherwise the opening draw alone
  // could satisfy the second comparison. No window event follows the change, so the redraw can
  // come only from Idle.
  ASSERT_TRUE(Shows(window, OffscreenRender(), Idle()));
  host->Plug().SetParameterFromHost(5, 1.0);
  EXPECT_TRUE(Shows(window, OffscreenRender([](plug::IPlugBase& p) { p.SetParameterFromHost(5, 1.0); }),
                    Idle()));
}

// The display in the window: blocks the effect processes light its meters; with
// the window closed and opened again it starts empty and lights up at the next
// blocks.
TEST_F(EditorWindow, TheDisplaysMetersLightUpAndDoSoAgainAfterTheWindowIsClosedAndReopened) {
  // Relies on the meters being the last control added; the cast gives null if another control
  // takes that place.
  auto* meters = dynamic_cast<LevelMetersControl*>(graphics->ControlAt(graphics->ControlCount() - 1));
  ASSERT_NE(meters, nullptr);
  const plug::PixelRect bar = meters->Bars()[0].rect;  // the input's
  std::vector<double> in(512), transient(512), sustain(512);
  // A sine of amplitude 0.5 peaks at about -6 dB and has an RMS of about -9 dB, both above the -12
  // dB row that lit looks at. Its period is about 126 samples, so a block of 512 holds some four
  // of them.
  for (int k = 0; k < 512; ++k) in[static_cast<size_t>(k)] = 0.5 * std::sin(0.05 * k);
  const auto play = [&] {
    for (int b = 0; b < 4; ++b) host->Process(in.data(), transient.data(), sustain.data(), 512);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Window window = Open();
    ASSERT_NE(window, 0u);
    // Reads the pixel back from the window itself, two columns inside the bar, so it turns true
    // only once the level has been drawn on screen.
    const auto lit = [&] {
      return screen->Screenshot(window, graphics->Width(), graphics->Height())
                 .At(bar.left + 2, live_display::RowOf(-12.0, bar)) == live_display::colours::kInput;
    };
    EXPECT_FALSE(lit()) << "nothing old when the window opens";
    // Each step both plays and idles: the blocks supply the levels and Idle draws them.
    EXPECT_TRUE(IdleUntil([&] { play(); graphics->Idle(); }, lit));
    graphics->CloseWindow();
    // These levels must not be seen in the next round, where the check straight after opening
    // expects a dark bar.
    play();  // while closed
  }
}

TEST_F(EditorWindow, IdleRedrawsAtMostTwentyFiveTimesASecond) {
  ASSERT_NE(Open(), 0u);
  EXPECT_EQ(graphics->FramesPerSecond(), 25);
  // Draws a first frame, from which the 40 ms to the next are counted.
  graphics->Idle();
  const auto drawn = std::chrono::steady_clock::now();
  // The change comes right after that frame, so the next Idle is too early to draw it and the
  // control stays dirty. On a slow machine more than 30 ms may have passed by the check, which is
  // then left out rather than failing by chance.
  host->Plug().SetParameterFromHost(1, 0.9);
  graphics->Idle();
  // Within the 40 ms of one frame the change waits for the next frame.
  if (std::chrono::steady_clock::now() - drawn < std::chrono::milliseconds(30)) {
    EXPECT_TRUE(graphics->ControlAt(1)->IsDirty());
  }
  // 45 ms is longer than the 40 ms frame, so the next Idle is due to draw.
  std::this_thread::sleep_for(std::chrono::milliseconds(45));
  graphics->Idle();
  EXPECT_FALSE(graphics->ControlAt(1)->IsDirty());
}

TEST_F(EditorWindow, OpenAndCloseRepeatedlyLeavesNothingBehind) {
  for (int i = 0; i < 25; ++i) {
    ASSERT_NE(Open(), 0u) << i;
    graphics->Idle();
    graphics->CloseWindow();
    EXPECT_FALSE(graphics->IsWindowOpen());
    // Without a window there is no connection to watch, and the descriptor reads -1.
    EXPECT_EQ(graphics->EventFd(), -1);
    EXPECT_TRUE(screen->Children(parent).empty()) << i;
  }
  // Opening again while open replaces the window rather than adding one.
  ASSERT_NE(Open(), 0u);
  ASSERT_TRUE(graphics->OpenWindow(AsParent(parent)));
  EXPECT_EQ(screen->Children(parent).size(), 1u);
  graphics->CloseWindow();
  graphics->CloseWindow();  // twice is harmless
  graphics->Idle();         // idle without a window too
}

TEST_F(EditorWindow, TwoEffectsShowTheirOwnEditorsAtOnce) {
  plug::HeadlessHost other(plug::CreatePlug(kBrindleDescription));
  auto* other_graphics = dynamic_cast<plug::IGraphics*>(other.Plug().Editor());
  ASSERT_NE(other_graphics, nullptr);
  // Only the second effect is changed, so the two pictures differ and state shared between the
  // editors would show up in one of them.
  other.Plug().SetParameterFromHost(6, 1.0);
  const Window other_parent = screen->CreateParent(0, X11TestScreen::kParentHeight);  // beside, not over, the first
  const Window first = Open();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(other_graphics->OpenWindow(AsParent(other_parent)));
  const Window second = EditorWindowIn(other_parent);
  ASSERT_NE(second, 0u);
  auto both = [&] {
    graphics->Idle();
    other_graphics->Idle();
  };
  EXPECT_TRUE(Shows(first, OffscreenRender(), both));
  EXPECT_TRUE(Shows(second, OffscreenRender([](plug::IPlugBase& p) { p.SetParameterFromHost(6, 1.0); }),
                    both));
  other_graphics->CloseWindow();
  screen->DestroyWindow(other_parent);
}

TEST_F(EditorWindow, ClosingTheEffectWithItsEditorOpenRemovesTheWindow) {
  ASSERT_NE(Open(), 0u);
  // The editor is destroyed along with host, so the pointer is cleared first; TearDown would
  // otherwise call CloseWindow on a dead object.
  graphics = nullptr;
  host.reset();  // the effect goes, editor and all
  EXPECT_TRUE(screen->Children(parent).empty());
}

// The further plug-ins' editors in a host's window: their size, their pixels, and
// the shaper's Listen switch clicked through window events.
TEST_F(EditorWindow, EveryPluginsEditorOpensAtItsSizeAndShowsItsOffscreenRender) {
  for (const plug::PluginDescription* plugin :
       {&kBrindleStereoDescription, &kBrindleShaperDescription, &kBrindleShaperStereoDescription}) {
    SCOPED_TRACE(plugin->effect_name);
    plug::HeadlessHost other(plug::CreatePlug(*plugin));
    auto* editor = dynamic_cast<plug::IGraphics*>(other.Plug().Editor());
    ASSERT_NE(editor, nullptr);
    const Window frame = screen->CreateParent();
    ASSERT_TRUE(editor->OpenWindow(AsParent(frame)));
    const Window window = EditorWindowIn(frame);
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(screen->Display(), window, &attributes));
    EXPECT_EQ(attributes.width, editor->Width());
    EXPECT_EQ(attributes.height, editor->Height());
    auto idle = [&] { editor->Idle(); };
    EXPECT_TRUE(Shows(window, OffscreenRender(*plugin), idle));
    // Negative for a plug-in without a Listen parameter; the loop condition then skips the click
    // test altogether.
    const int listen = plug::ParameterIndexOfId(*plugin, kListenId);
    for (int i = 0; listen >= 0 && i < editor->ControlCount(); ++i) {
      if (editor->ControlAt(i)->ParameterIndex() != listen) continue;
      // The lowest band: Sustain.
      const plug::PixelRect rect = editor->ControlAt(i)->Rect();
      screen->Press(window, rect.left + 39, rect.top + 70, Button1, 0, 1000);
      screen->Release(window, rect.left + 39, rect.top + 70, Button1, Button1Mask);
      ASSERT_TRUE(IdleUntil(idle, [&] { return other.Edits().size() >= 3; }));
      // The lowest band is value 2, the top of the range, which is why the offscreen render gets
      // the normalized value 1.0.
      EXPECT_EQ(other.Plug().ParameterAt(listen)->CurrentValue(), 2.0);
      EXPECT_TRUE(Shows(window, OffscreenRender(*plugin, [&](plug::IPlugBase& p) {
                          p.SetParameterFromHost(listen, 1.0);
                        }),
                        idle));
    }
    editor->CloseWindow();
    screen->DestroyWindow(frame);
  }
}

// Ignores the error. The test needs its address, to recognise it later, and its returning at all:
// Xlib's default handler ends the process.
int HostErrorHandler(Display*, XErrorEvent*) { return 0; }

TEST_F(EditorWindow, TheHostsErrorHandlerStaysAndADestroyedParentIsSurvived) {
  XSetErrorHandler(&HostErrorHandler);
  ASSERT_NE(Open(), 0u);
  graphics->Idle();
  // The host tears its window down first, editor window and all.
  screen->DestroyWindow(parent);
  // The window is already gone, so TearDown must not destroy it a second time.
  parent = 0;
  host->Plug().SetParameterFromHost(0, 1.0);
  // Lets a frame fall due, so that the next Idle has a dirty control to draw while its window no
  // longer exists.
  std::this_thread::sleep_for(std::chrono::milliseconds(45));
  graphics->Idle();
  graphics->CloseWindow();
  // XSetErrorHandler returns the handler it replaces, so this call both checks which one was in
  // place and restores Xlib's default.
  EXPECT_EQ(XSetErrorHandler(nullptr), &HostErrorHandler) << "the host's handler is back in place";
}

TEST_F(EditorWindow, AParentThatIsNoWindowIsRefused) {
  EXPECT_FALSE(graphics->OpenWindow(nullptr));
  // X resource ids leave their top three bits clear, so the server never has a window with this
  // number.
  EXPECT_FALSE(graphics->OpenWindow(AsParent(0x7FFFFFF0)));  // no such window
  EXPECT_FALSE(graphics->IsWindowOpen());
  // An id that was valid once is a case of its own: the window existed, but is gone by the time
  // the editor opens.
  const Window gone = screen->CreateParent();
  screen->DestroyWindow(gone);
  EXPECT_FALSE(graphics->OpenWindow(AsParent(gone)));
}

}  // namespace
}  // namespace editor_test
