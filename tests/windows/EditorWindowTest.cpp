// The editor in a real window under Wine (run on an X server): the VST2, VST3
// and CLAP modules open it as a child of a host window, its pixels on screen equal the
// offscreen render of the effect's editor, the mouse, wheel and keyboard reach
// the parameters, the 25 Hz timer redraws without any host idle call, and closing
// leaves nothing behind. A parent that is no window is refused, saying why.

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "effect/editor/EditorLayout.h"
#include "framework/graphics/PixelBuffer.h"
#include "framework/graphics/PngCodec.h"
#include "tests/hosts/vst2/Vst2TestHost.h"
#include "tests/vst3/Vst3Fixture.h"
#if defined(BRINDLE_CLAP_MODULE)
#include "tests/hosts/clap/ClapTestHost.h"
#endif

namespace wintest {
namespace {

// The modules' diagnostics on for this program, before any of them asks (each
// reads the variable once); the lines also show in the program's output.
const bool kDiagnosticsOn = _putenv("BRINDLE_DEBUG=1") == 0;

constexpr int kEditorWidth = 849;
// The original's knob area and the live display under it.
constexpr int kEditorHeight = 155 + brindle_editor::kLiveDisplayHeight;

// Lets the window's messages (paint, timer) run for about `ms` milliseconds.
void Pump(int ms) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  while (static_cast<int>(end - GetTickCount()) > 0) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
}

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The offscreen render at the default values, drawn by the snapshot tool of this
// build (the same graphics code, GDI text included).
const plug::PixelBuffer& OffscreenRender() {
  static plug::PixelBuffer render;
  if (render.Width() != 0) return render;
  const std::string output = WindowsPath(BRINDLE_WINDOWS_TEST_DIR "/editor-offscreen.png");
  std::string command = "\"" + WindowsPath(BRINDLE_SNAPSHOT_TOOL) + "\" \"" + output + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return render;
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  FILE* file = std::fopen(output.c_str(), "rb");
  if (file == nullptr) return render;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
  std::fclose(file);
  plug::DecodePng(bytes.data(), bytes.size(), &render);
  return render;
}

// What the window shows, read back from its device context.
plug::PixelBuffer Capture(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  plug::PixelBuffer shot(width, height, 0);
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* words = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) shot.At(x, y) = words[y * width + x] | 0xFF000000u;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return shot;
}

int DifferingPixels(const plug::PixelBuffer& a, const plug::PixelBuffer& b, const RECT& area) {
  int differing = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if ((a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF)) ++differing;
  return differing;
}

// A top-level window standing in for the host's editor frame.
class HostWindow {
 public:
  HostWindow() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"BrindleTestHostFrame";
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(0, L"BrindleTestHostFrame", L"host", WS_OVERLAPPEDWINDOW, 10, 10,
                              kEditorWidth + 60, kEditorHeight + 80, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window_, SW_SHOW);
    Pump(50);
  }
  ~HostWindow() {
    DestroyWindow(window_);
    Pump(20);
  }
  HWND Handle() const { return window_; }
  HWND Editor() const { return GetWindow(window_, GW_CHILD); }

 private:
  HWND window_ = nullptr;
};

void Click(HWND window, int x, int y) {
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void Wheel(HWND window, int x, int y, int notches) {
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA),
               MAKELPARAM(screen.x, screen.y));
}

void Type(HWND window, const char* text) {
  for (const char* c = text; *c; ++c) SendMessageW(window, WM_CHAR, static_cast<WPARAM>(*c), 0);
  SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
}

// The knob of parameter `index`: its centre, and the readout under it.
POINT KnobCentre(int index) { return {27 + 103 * index + 39, 40 + 39}; }
POINT ReadoutCentre(int index) { return {27 + 103 * index + 39, 129}; }

// ---------------------------------------------------------------- VST2

class Vst2EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vst2test::BrindleModule().Loaded()) << vst2test::BrindleModule().Error();
    instance_ = std::make_unique<vst2test::Vst2Instance>(vst2test::BrindleModule().Entry());
    ASSERT_TRUE(instance_->Valid());
    instance_->Start();
  }
  void TearDown() override { instance_.reset(); }

  HWND Open(HostWindow& host) {
    EXPECT_EQ(instance_->Dispatch(vst2::op::kEditOpen, 0, 0, host.Handle()), 1);
    Pump(150);
    return host.Editor();
  }

  std::unique_ptr<vst2test::Vst2Instance> instance_;
};

TEST_F(Vst2EditorWindow, OpensAChildWindowThatShowsTheOffscreenRender) {
  const plug::PixelBuffer& expected = OffscreenRender();
  ASSERT_EQ(expected.Width(), kEditorWidth);
  ASSERT_EQ(expected.Height(), kEditorHeight);
  HostWindow host;
  HWND editor = Open(host);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(GetWindowLongW(editor, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetParent(editor), host.Handle());
  RECT client{};
  GetClientRect(editor, &client);
  EXPECT_EQ(client.right, kEditorWidth);
  EXPECT_EQ(client.bottom, kEditorHeight);

  const plug::PixelBuffer shot = Capture(editor);
  plug::WritePngFile(shot, WindowsPath(BRINDLE_WINDOWS_TEST_DIR "/editor-vst2-window.png"));
  // Background and title, every knob, every readout.
  EXPECT_EQ(DifferingPixels(shot, expected, {0, 0, kEditorWidth, kEditorHeight}), 0);
  EXPECT_EQ(instance_->Dispatch(vst2::op::kEditClose), 1);
}

TEST_F(Vst2EditorWindow, WheelDragAndTypedValuesReachTheHostAndTheTimerRedraws) {
  HostWindow host;
  HWND editor = Open(host);
  ASSERT_NE(editor, nullptr);
  const plug::PixelBuffer before = Capture(editor);
  const RECT first_knob{27, 40, 105, 118};

  // Wheel up over the first knob: a larger value, reported to the host.
  const float power = instance_->GetParameter(0);
  instance_->ClearCalls();
  const POINT knob0 = KnobCentre(0);
  Wheel(editor, knob0.x, knob0.y, 3);
  EXPECT_GT(instance_->GetParameter(0), power);
  EXPECT_FALSE(instance_->CallsWithOpcode(vst2::host_op::kAutomate).empty());
  // No idle call from this host: the window's own timer shows the new knob.
  Pump(200);
  EXPECT_GT(DifferingPixels(Capture(editor), before, first_knob), 0);

  // A drag upwards on the third knob, inside one gesture.
  const float ratio = instance_->GetParameter(2);
  instance_->ClearCalls();
  const POINT knob2 = KnobCentre(2);
  SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(knob2.x, knob2.y));
  SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(knob2.x, knob2.y - 30));
  SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(knob2.x, knob2.y - 30));
  EXPECT_GT(instance_->GetParameter(2), ratio);
  EXPECT_FALSE(instance_->CallsWithOpcode(vst2::host_op::kBeginEdit).empty());
  EXPECT_FALSE(instance_->CallsWithOpcode(vst2::host_op::kEndEdit).empty());

  // A click on the Release readout opens the value entry; typed text and Enter set it.
  const POINT readout3 = ReadoutCentre(3);
  Click(editor, readout3.x, readout3.y);
  Type(editor, "25");
  EXPECT_EQ(instance_->Text(vst2::op::kGetParamDisplay, 3).substr(0, 4), "25.0");
  Pump(100);
  EXPECT_EQ(instance_->Dispatch(vst2::op::kEditClose), 1);
}

TEST_F(Vst2EditorWindow, ClosingDestroysTheWindowAndReopeningWorks) {
  HostWindow host;
  for (int round = 0; round < 3; ++round) {
    HWND editor = Open(host);
    ASSERT_NE(editor, nullptr) << round;
    EXPECT_EQ(instance_->Dispatch(vst2::op::kEditClose), 1);
    Pump(20);
    EXPECT_FALSE(IsWindow(editor)) << round;
    EXPECT_EQ(host.Editor(), nullptr) << round;
  }
  // Closing the effect with its editor open takes the window down too.
  HWND editor = Open(host);
  ASSERT_NE(editor, nullptr);
  instance_.reset();
  Pump(20);
  EXPECT_FALSE(IsWindow(editor));
}

TEST_F(Vst2EditorWindow, SurvivesTheHostDestroyingItsWindowFirst) {
  // Windows hosts often tear their frame down before (or instead of) closing the editor.
  {
    HostWindow host;
    ASSERT_NE(Open(host), nullptr);
  }
  Pump(60);  // timer ticks with the window gone
  EXPECT_EQ(instance_->Dispatch(vst2::op::kEditIdle), 0);
  EXPECT_EQ(instance_->Dispatch(vst2::op::kEditClose), 1);
  HostWindow again;
  HWND editor = Open(again);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(DifferingPixels(Capture(editor), OffscreenRender(), {0, 0, kEditorWidth, kEditorHeight}),
            0);
  EXPECT_EQ(instance_->Dispatch(vst2::op::kEditClose), 1);
}

// The module's report lines (BRINDLE_DEBUG=1 is set for this program) written while `call` runs.
template <typename Call>
std::vector<std::string> ReportedBy(Call call) {
  const std::string path = WindowsPath(BRINDLE_WINDOWS_TEST_DIR "/editor-reports.txt");
  std::fflush(stderr);
  const int saved = _dup(2);
  const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
  _dup2(file, 2);
  call();
  std::fflush(stderr);
  _dup2(saved, 2);
  _close(file);
  _close(saved);
  std::vector<std::string> lines;
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      std::string text = line;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text.rfind("brindle: ", 0) == 0) lines.push_back(text);
    }
    std::fclose(in);
  }
  std::remove(path.c_str());
  return lines;
}

TEST_F(Vst2EditorWindow, RefusesAParentThatIsNoWindowSayingWhy) {
  ASSERT_TRUE(kDiagnosticsOn);
  const std::vector<std::string> none =
      ReportedBy([&] { EXPECT_EQ(instance_->Dispatch(vst2::op::kEditOpen, 0, 0, nullptr), 0); });
  ASSERT_EQ(none.size(), 1u) << ::testing::PrintToString(none);
  EXPECT_EQ(none[0], "brindle: VST2 effEditOpen: host misuse: no parent window");
  const std::vector<std::string> bogus = ReportedBy([&] {
    EXPECT_EQ(instance_->Dispatch(vst2::op::kEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 0);
  });
  ASSERT_EQ(bogus.size(), 2u) << ::testing::PrintToString(bogus);
  EXPECT_EQ(
      bogus[0].rfind("brindle: Win32 editor window: failure swallowed: the parent window ", 0), 0u)
      << bogus[0];
  EXPECT_NE(bogus[0].find("1234 is not there"), std::string::npos) << bogus[0];
  EXPECT_EQ(bogus[1],
            "brindle: VST2 effEditOpen: failure swallowed: the editor window did not open");
}

// ---------------------------------------------------------------- VST3

using Vst3EditorWindow = vst3test::Vst3EffectTest;

TEST_F(Vst3EditorWindow, AttachedViewShowsTheOffscreenRenderAndRemovesCleanly) {
  const plug::PixelBuffer& expected = OffscreenRender();
  ASSERT_EQ(expected.Width(), kEditorWidth);
  HostWindow host;
  vst3::IPlugView* view = effect_->controller->createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->attached(host.Handle(), "X11EmbedWindowID"), vst3::kResultFalse);
  ASSERT_EQ(view->attached(host.Handle(), "HWND"), vst3::kResultOk);
  Pump(150);
  HWND editor = host.Editor();
  ASSERT_NE(editor, nullptr);
  const plug::PixelBuffer shot = Capture(editor);
  plug::WritePngFile(shot, WindowsPath(BRINDLE_WINDOWS_TEST_DIR "/editor-vst3-window.png"));
  EXPECT_EQ(DifferingPixels(shot, expected, {0, 0, kEditorWidth, kEditorHeight}), 0);

  // The wheel moves the knob and the timer redraws it (no run loop on Windows).
  const POINT knob5 = KnobCentre(5);
  Wheel(editor, knob5.x, knob5.y, -2);
  Pump(200);
  EXPECT_GT(DifferingPixels(Capture(editor), shot, {542, 40, 620, 139}), 0);

  EXPECT_EQ(view->removed(), vst3::kResultOk);
  Pump(20);
  EXPECT_FALSE(IsWindow(editor));
  view->release();
}

#if defined(BRINDLE_CLAP_MODULE)
// ---------------------------------------------------------------- CLAP

TEST(ClapEditorWindow, EmbeddedInTheHostWindowShowsTheOffscreenRenderAndEditsReachTheHost) {
  const plug::PixelBuffer& expected = OffscreenRender();
  ASSERT_EQ(expected.Width(), kEditorWidth);
  testhost::ClapModule module(testhost::ClapModuleUnderTest());
  testhost::ClapInstance instance(module);
  ASSERT_TRUE(instance.Activate(48000.0, 1, 64));
  const clap::Plugin* plugin = instance.Plugin();
  const auto* gui = instance.Ext<clap::PluginGui>(clap::kGuiExtension);
  ASSERT_NE(gui, nullptr);
  EXPECT_FALSE(gui->is_api_supported(plugin, clap::kWindowApiX11, false));
  ASSERT_TRUE(gui->is_api_supported(plugin, clap::kWindowApiWin32, false));
  ASSERT_TRUE(gui->create(plugin, clap::kWindowApiWin32, false));
  HostWindow host;
  clap::Window parent{clap::kWindowApiWin32, {}};
  parent.win32 = host.Handle();
  ASSERT_TRUE(gui->set_parent(plugin, &parent));
  ASSERT_TRUE(gui->show(plugin));
  Pump(150);
  HWND editor = host.Editor();
  ASSERT_NE(editor, nullptr);
  const plug::PixelBuffer shot = Capture(editor);
  EXPECT_EQ(DifferingPixels(shot, expected, {0, 0, kEditorWidth, kEditorHeight}), 0);

  // The wheel on Threshold: the window's own timer redraws it, and the host
  // hears one gesture with the new value on the next block.
  const POINT knob5 = KnobCentre(5);
  const double before = instance.Value(5);
  Wheel(editor, knob5.x, knob5.y, -2);
  Pump(200);
  EXPECT_GT(DifferingPixels(Capture(editor), shot, {542, 40, 620, 139}), 0);
  testhost::EventRecorder recorder;
  std::vector<float> in(64, 0.0f), out0(64), out1(64);
  ASSERT_EQ(instance.Process(in.data(), out0.data(), out1.data(), 64, nullptr, &recorder),
            clap::status::kContinue);
  ASSERT_GE(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events.front().type, clap::event::kParamGestureBegin);
  EXPECT_EQ(recorder.events.back().type, clap::event::kParamGestureEnd);
  EXPECT_NE(instance.Value(5), before);
  EXPECT_EQ(recorder.events[recorder.events.size() - 2].value, instance.Value(5));

  ASSERT_TRUE(gui->hide(plugin));
  Pump(20);
  EXPECT_FALSE(IsWindow(editor));
  ASSERT_TRUE(gui->show(plugin));
  Pump(50);
  editor = host.Editor();
  EXPECT_NE(editor, nullptr);
  gui->destroy(plugin);
  Pump(20);
  EXPECT_FALSE(IsWindow(editor));
}
#endif

}  // namespace
}  // namespace wintest
