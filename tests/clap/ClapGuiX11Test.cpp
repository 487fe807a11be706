// The CLAP module's editor as a Linux host shows it: embedded in a parent window
// of the test's own X server, driven by the host's timer and its watch on the X
// connection; edits reach the host as gesture and value events.
#include "tests/clap/ClapFixture.h"
#include "tests/editor/X11Fixture.h"

namespace editor_test {
namespace {

using clap_test::Module;
using testhost::ClapInstance;
using testhost::EventList;
using testhost::EventRecorder;

// Equal to clap_test::kSlopeId, which isn't imported here. The same 6 also serves below as the
// parameter's index in the plug-in and as its knob number for Drag.
constexpr clap::Id kSlopeId = 6;

// Each test starts with a parent window and an instance of the original that is neither activated
// nor showing an editor; tests call Open and Activate themselves.
class ClapGuiX11 : public OnX11 {
 protected:
  void SetUp() override {
    OnX11::SetUp();
    // A skip or fatal failure in the base only returns from the base's own SetUp, so it must be
    // checked here before screen is used.
    if (IsSkipped() || HasFatalFailure()) return;
    parent = screen->CreateParent();
    instance = std::make_unique<ClapInstance>(Module());
    gui = instance->Ext<clap::PluginGui>(clap::kGuiExtension);
    timer = instance->Ext<clap::PluginTimerSupport>(clap::kTimerSupportExtension);
    fd = instance->Ext<clap::PluginPosixFdSupport>(clap::kPosixFdSupportExtension);
    ASSERT_TRUE(gui && timer && fd);
  }
  void TearDown() override {
    // The instance goes first: an editor still open has its window inside the parent. TearDown
    // also runs after a skipped SetUp, when both the instance and the parent are still unset.
    instance.reset();
    if (parent) screen->DestroyWindow(parent);
  }
  // The host's order: supported?, create, scale, resizable?, size, parent, show.
  void Open() {
    const clap::Plugin* p = instance->Plugin();
    ASSERT_TRUE(gui->is_api_supported(p, clap::kWindowApiX11, false));
    ASSERT_TRUE(gui->create(p, clap::kWindowApiX11, false));
    // The editor keeps one fixed size: scaling and resizing are both refused, and the size below
    // is expected unscaled.
    EXPECT_FALSE(gui->set_scale(p, 2.0));
    EXPECT_FALSE(gui->can_resize(p));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(p, &width, &height));
    EXPECT_EQ(width, 849u);
    EXPECT_EQ(height, static_cast<std::uint32_t>(kEditorWindowHeight));
    clap::Window window{clap::kWindowApiX11, {}};
    window.x11 = parent;
    ASSERT_TRUE(gui->set_parent(p, &window));
    ASSERT_TRUE(gui->show(p));
  }
  void RunLoopOnce() { instance->RunEditorLoopOnce(); }
  void Drag(Window window, int knob, int pixels) {
    // Knobs stand 103 pixels apart, so knob 6 is pressed at x = 27 + 618 + 39 = 684. The pointer
    // moves upwards in steps of 10: for 20 pixels it goes to y 69 and 59 and is released at 59.
    // Below 10 pixels no motion is sent.
    const int x = 27 + 103 * knob + 39;
    screen->Press(window, x, 79, Button1, 0, 1000);
    for (int y = 79 - 10; y >= 79 - pixels; y -= 10) screen->Motion(window, x, y, Button1Mask);
    screen->Release(window, x, 79 - pixels, Button1, Button1Mask);
  }

  Window parent = 0;
  std::unique_ptr<ClapInstance> instance;
  const clap::PluginGui* gui = nullptr;
  const clap::PluginTimerSupport* timer = nullptr;
  const clap::PluginPosixFdSupport* fd = nullptr;
};

TEST_F(ClapGuiX11, EmbeddedOnlyInX11) {
  const clap::Plugin* p = instance->Plugin();
  EXPECT_FALSE(gui->is_api_supported(p, clap::kWindowApiX11, true));
  EXPECT_FALSE(gui->is_api_supported(p, "wayland", false));
  EXPECT_FALSE(gui->is_api_supported(p, clap::kWindowApiWin32, false));
  EXPECT_FALSE(gui->create(p, clap::kWindowApiX11, true));
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
  EXPECT_STREQ(api, clap::kWindowApiX11);
  EXPECT_FALSE(floating);
  EXPECT_FALSE(gui->set_parent(p, nullptr));  // not created
}

TEST_F(ClapGuiX11, ShowsTheOffscreenRenderAndGoesAwayCleanly) {
  Open();
  // Once shown, the editor holds exactly one timer, of 30 ms, and one read watch at the host.
  ASSERT_EQ(instance->Host().timers.size(), 1u);
  EXPECT_EQ(instance->Host().timers[0].second, 30u);
  ASSERT_EQ(instance->Host().fds.size(), 1u);
  EXPECT_EQ(instance->Host().fds[0].second, clap::fd_flag::kRead);
  Window window = EditorWindowIn(parent);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(Shows(window, OffscreenRender(), [&] { RunLoopOnce(); }));

  const clap::Plugin* p = instance->Plugin();
  // Hiding takes away the window and the watch, and showing brings a window back, so it is looked
  // up anew each round. Repeating this would expose anything left behind.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(gui->hide(p));
    EXPECT_TRUE(screen->Children(parent).empty());
    EXPECT_TRUE(instance->Host().fds.empty());
    ASSERT_TRUE(gui->show(p));
    ASSERT_NE(EditorWindowIn(parent), 0u);
    RunLoopOnce();
  }
  gui->destroy(p);
  EXPECT_TRUE(screen->Children(parent).empty());
  EXPECT_TRUE(instance->Host().timers.empty());
  EXPECT_TRUE(instance->Host().fds.empty());
  // Destroying the instance with its editor open closes the editor too.
  Open();
  // The host record goes with the instance, so only the X server can still be asked afterwards.
  instance.reset();
  EXPECT_TRUE(screen->Children(parent).empty());
}

TEST_F(ClapGuiX11, HostAutomationMovesTheKnob) {
  ASSERT_TRUE(instance->Activate(48000.0, 1, 512));
  Open();
  const Window window = EditorWindowIn(parent);
  EventList events;
  events.ParamValue(kSlopeId, 7.5, 10);
  std::vector<float> in(512, 0.0f), out0(512), out1(512);
  ASSERT_EQ(instance->Process(in.data(), out0.data(), out1.data(), 512, &events),
            clap::status::kContinue);
  // The expected picture comes from a separate render given the same plain value, 7.5, converted
  // because this setter takes normalized values.
  const plug::PixelBuffer expected = OffscreenRender([](plug::IPlugBase& plug) {
    plug.SetParameterFromHost(6, plug.ParameterAt(6)->PlainToNormalized(7.5));
  });
  EXPECT_TRUE(Shows(window, expected, [&] { RunLoopOnce(); }));
}

// A drag while the host processes: one gesture on the next block, the values
// inside it, the last one the parameter's value. While inactive the plug-in asks
// for a flush instead, and the flush carries the same.
TEST_F(ClapGuiX11, DragReachesTheHostAsOneGesture) {
  // One instance serves both passes, so the second starts from the value the first drag left.
  for (bool processing : {true, false}) {
    SCOPED_TRACE(processing ? "processing" : "inactive");
    if (processing) {
      ASSERT_TRUE(instance->Activate(48000.0, 1, 512));
    } else {
      instance->Deactivate();
    }
    Open();
    const Window window = EditorWindowIn(parent);
    ASSERT_NE(window, 0u);
    // The request count runs on over the instance's life, so only its growth during this pass
    // counts.
    const int requests_before = instance->Host().flush_requests;
    const double start = instance->Value(kSlopeId);
    Drag(window, 6, 20);
    EventRecorder recorder;
    std::vector<float> in(64, 0.0f), out0(64), out1(64);
    // One round turns the editor's loop, then gives the plug-in a chance to hand over its events.
    // The inactive pass flushes only after a request, so a missing request makes the wait fail.
    auto collect = [&] {
      RunLoopOnce();
      if (processing) {
        instance->Process(in.data(), out0.data(), out1.data(), 64, nullptr, &recorder);
      } else if (instance->Host().flush_requests > requests_before) {
        instance->Flush(nullptr, &recorder);
      }
    };
    // X input arrives asynchronously and may spread over several rounds; the recorder gathers them
    // all until a gesture end comes last.
    ASSERT_TRUE(IdleUntil(collect, [&] {
      return !recorder.events.empty() &&
             recorder.events.back().type == clap::event::kParamGestureEnd;
    }));
    EXPECT_EQ(instance->Host().flush_requests > requests_before, !processing);
    // The least possible is begin, one value and end. Since everything between the first and last
    // must be a value, a second gesture would fail here.
    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events.front().type, clap::event::kParamGestureBegin);
    for (std::size_t i = 1; i + 1 < recorder.events.size(); ++i) {
      EXPECT_EQ(recorder.events[i].type, clap::event::kParamValue);
    }
    for (const auto& e : recorder.events) EXPECT_EQ(e.param_id, kSlopeId);
    const double now = instance->Value(kSlopeId);
    EXPECT_GT(now, start);
    // The entry before the gesture end is the last value sent, and it must equal the parameter
    // exactly, without tolerance.
    EXPECT_EQ(recorder.events[recorder.events.size() - 2].value, now);
    // Closes the editor so that Open can create it again in the next pass.
    gui->destroy(instance->Plugin());
  }
}

}  // namespace
}  // namespace editor_test
