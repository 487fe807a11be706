#include "framework/graphics/win/Win32EditorWindow.h"

#include <windowsx.h>

#include <cwchar>

#include "framework/graphics/IGraphics.h"
#include "framework/platform/win/ModuleInstance.h"
#include "framework/plug/Diagnostics.h"

namespace plug {

std::unique_ptr<EditorWindow> CreateEditorWindow() {
  return std::make_unique<Win32EditorWindow>();
}

namespace {

constexpr UINT_PTR kRedrawTimer = 1;

// One window class per loaded module: the name carries the module handle, so two
// modules of ours in one host never share a class (and its procedure address).
// Windows does not unregister a DLL's classes when it unloads, so the class goes
// with the last window, and a class left behind by an earlier load of the module
// (at the same address, so under the same name) is replaced before use.
int open_windows = 0;

std::wstring ClassName(HINSTANCE instance) {
  wchar_t name[64];
  std::swprintf(name, 64, L"BrindleEditor_%p", static_cast<void*>(instance));
  return name;
}

// Where the diagnostics say why the window did not open.
constexpr const char* kWhere = "Win32 editor window";

// A child window is refused (or misplaced) when its thread's DPI awareness differs
// from its parent's, as when a host's thread changed its own: the child is made
// in the parent's awareness. The calls are looked up, as Windows before 10 (1607)
// has none of them.
class ParentDpiAwareness {
 public:
  explicit ParentDpiAwareness(HWND parent) {
    using OfWindow = HANDLE(WINAPI*)(HWND);
    using SetForThread = HANDLE(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    const auto of_window = reinterpret_cast<OfWindow>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    set_ = reinterpret_cast<SetForThread>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
    if (of_window == nullptr || set_ == nullptr) return;
    const HANDLE parents = of_window(parent);
    if (parents != nullptr) before_ = set_(parents);
  }
  ~ParentDpiAwareness() {
    if (before_ != nullptr) set_(before_);
  }
  ParentDpiAwareness(const ParentDpiAwareness&) = delete;
  ParentDpiAwareness& operator=(const ParentDpiAwareness&) = delete;

 private:
  HANDLE(WINAPI* set_)(HANDLE) = nullptr;
  HANDLE before_ = nullptr;
};

MouseModifiers ModifiersOf(WPARAM wparam) {
  MouseModifiers m;
  m.left = (wparam & MK_LBUTTON) != 0;
  m.right = (wparam & MK_RBUTTON) != 0;
  m.shift = (wparam & MK_SHIFT) != 0;
  m.control = (wparam & MK_CONTROL) != 0;
  m.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  return m;
}

}  // namespace

Win32EditorWindow::~Win32EditorWindow() { Close(); }

bool Win32EditorWindow::Open(void* parent, IGraphics& graphics) {
  Close();
  HWND parent_window = static_cast<HWND>(parent);
  if (parent_window == nullptr) {
    diagnostics::ReportFailureFormatted(kWhere, "no parent window");
    return false;
  }
  if (!IsWindow(parent_window)) {
    diagnostics::ReportFailureFormatted(kWhere, "the parent window %p is not there", parent);
    return false;
  }
  HINSTANCE instance = win::ModuleInstance();
  const std::wstring class_name = ClassName(instance);
  if (open_windows == 0) {
    UnregisterClassW(class_name.c_str(), instance);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = &Win32EditorWindow::Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.lpszClassName = class_name.c_str();
    if (RegisterClassExW(&window_class) == 0) {
      diagnostics::ReportFailureFormatted(kWhere, "RegisterClassEx failed (error %lu)",
                                          GetLastError());
      return false;
    }
  }
  graphics_ = &graphics;
  HWND window = nullptr;
  {
    ParentDpiAwareness awareness(parent_window);
    window = CreateWindowExW(0, class_name.c_str(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                             0, graphics.Width(), graphics.Height(), parent_window, nullptr,
                             instance, this);
  }
  if (window == nullptr) {
    diagnostics::ReportFailureFormatted(kWhere,
                                        "CreateWindowEx in the parent window %p failed (error %lu)",
                                        parent, GetLastError());
    window_ = nullptr;
    graphics_ = nullptr;
    if (open_windows == 0) UnregisterClassW(class_name.c_str(), instance);
    return false;
  }
  window_ = window;
  // No redraws without the timer (hosts have no idle call for Windows views).
  if (SetTimer(window_, kRedrawTimer, static_cast<UINT>(1000 / graphics.FramesPerSecond()),
               nullptr) == 0) {
    diagnostics::ReportFailureFormatted(kWhere, "SetTimer failed (error %lu)", GetLastError());
    Close();
    return false;
  }
  return true;
}

void Win32EditorWindow::Close() {
  if (window_ != nullptr) {
    HWND window = window_;
    KillTimer(window, kRedrawTimer);
    if (captured_) ReleaseCapture();
    captured_ = false;
    DestroyWindow(window);  // WM_NCDESTROY forgets the window
    window_ = nullptr;
  }
  graphics_ = nullptr;
  if (open_windows == 0) {
    HINSTANCE instance = win::ModuleInstance();
    UnregisterClassW(ClassName(instance).c_str(), instance);
  }
}

void Win32EditorWindow::TakeKeyboardFocus() {
  if (window_ != nullptr) SetFocus(window_);
}

void Win32EditorWindow::Present(const PixelRect& region) {
  if (window_ == nullptr || graphics_ == nullptr) return;
  const PixelRect area = region.Intersection(graphics_->Pixels().Bounds());
  if (area.HasNoArea()) return;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  const RECT rect{area.left, area.top, area.right, area.bottom};
  Paint(dc, rect);
  ReleaseDC(window_, dc);
}

void Win32EditorWindow::Paint(HDC dc, const RECT& area) {
  const PixelBuffer& pixels = graphics_->Pixels();
  // The buffer's 0xAARRGGBB words are B, G, R, A in memory: a 32-bit BI_RGB DIB.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = pixels.Width();
  info.bmiHeader.biHeight = -pixels.Height();  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  StretchDIBits(dc, 0, 0, pixels.Width(), pixels.Height(), 0, 0, pixels.Width(), pixels.Height(),
                pixels.Data(), &info, DIB_RGB_COLORS, SRCCOPY);
  RestoreDC(dc, saved);
}

LRESULT CALLBACK Win32EditorWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    ++open_windows;
  }
  auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    // Also when the host destroys its window (and so ours) before closing the editor.
    --open_windows;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self != nullptr && self->window_ == window) {
      self->window_ = nullptr;
      self->captured_ = false;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (self == nullptr || self->graphics_ == nullptr)
    return DefWindowProcW(window, message, wparam, lparam);
  if (self->window_ == nullptr) self->window_ = window;  // messages sent during creation
  return self->Handle(message, wparam, lparam);
}

LRESULT Win32EditorWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = window_;
  IGraphics& graphics = *graphics_;
  const int x = GET_X_LPARAM(lparam);
  const int y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc != nullptr) Paint(dc, paint.rcPaint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // every pixel is painted from the buffer
    case WM_TIMER:
      if (wparam == kRedrawTimer) graphics.Idle();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // The capture keeps a drag going outside the window.
      SetCapture(window);
      captured_ = true;
      graphics.OnMouseDown(x, y, ModifiersOf(wparam));
      return 0;
    case WM_LBUTTONDBLCLK:
      graphics.OnMouseDoubleClick(x, y, ModifiersOf(wparam));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      MouseModifiers m = ModifiersOf(wparam);
      // The released button no longer shows as held; tell which one went up.
      if (message == WM_LBUTTONUP) m.left = true;
      if (message == WM_RBUTTONUP) m.right = true;
      if (captured_ && !(wparam & (MK_LBUTTON | MK_RBUTTON))) {
        captured_ = false;
        ReleaseCapture();
      }
      graphics.OnMouseUp(x, y, m);
      return 0;
    }
    case WM_CAPTURECHANGED:
      captured_ = false;
      return 0;
    case WM_MOUSEMOVE:
      if (wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) graphics.OnMouseDrag(x, y, ModifiersOf(wparam));
      return 0;
    case WM_MOUSEWHEEL: {
      // Wheel positions come in screen coordinates.
      POINT point{x, y};
      ScreenToClient(window, &point);
      const double notches = static_cast<double>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
      graphics.OnMouseWheel(point.x, point.y, ModifiersOf(GET_KEYSTATE_WPARAM(wparam)), notches);
      return 0;
    }
    case WM_GETDLGCODE:
      // Hosts that run plug-in windows in dialogs would otherwise keep Enter and Escape.
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      KeyInput key;
      switch (wparam) {
        case VK_BACK: key = KeyInput::Special(KeyInput::kBackspace); break;
        case VK_DELETE: key = KeyInput::Special(KeyInput::kDelete); break;
        case VK_RETURN: key = KeyInput::Special(KeyInput::kEnter); break;
        case VK_ESCAPE: key = KeyInput::Special(KeyInput::kEscape); break;
        default: return DefWindowProcW(window, message, wparam, lparam);
      }
      if (graphics.OnKey(key)) return 0;
      return DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_CHAR:
      // Printable characters only; the special keys came as WM_KEYDOWN.
      if (wparam >= 0x20 && wparam < 0x7F) {
        if (graphics.OnKey(KeyInput::Character(static_cast<char>(wparam)))) return 0;
      }
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace plug
