/*
 * Routes the host's gui, timer and descriptor callbacks to an instance's ClapGui and keeps the
 * editor window in step with them. The static tables enter through WithGui, which finds the
 * instance. Create makes the editor and asks for a timer, SetParent stores the parent and opens
 * the window, Hide and Show close and reopen it, and Destroy drops window, timer and parent but
 * leaves the editor object to the core. OpenWindow and CloseWindow tie the descriptor watch to the
 * window's life, and both kinds of callback end in RunIdle.
 */
#include "host/clap/ClapGui.h"

#include <cstring>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/EntryBarrier.h"
#include "framework/plug/PlugEditor.h"
#include "host/clap/ClapPlugin.h"

namespace plug {

namespace {

#if defined(_WIN32)
constexpr const char* kOurApi = clap::kWindowApiWin32;
#else
constexpr const char* kOurApi = clap::kWindowApiX11;
#endif

// Every gui, timer and descriptor entry: the instance's editor side, behind the
// main thread's exception barrier (`entry` names it in the diagnostics).
template <typename Result, typename Call>
Result WithGui(const char* entry, const clap::Plugin* plugin, Result fallback, Call call) {
  ClapPlugin* self = ClapPlugin::From(plugin);
  if (self == nullptr) return diagnostics::Misuse(fallback, entry, "not one of our plug-in records");
  return Barrier(entry, fallback, [&] { return call(self->Gui()); });
}

// The entries are matched to the fields of clap::PluginGui by position, so their order must follow
// that struct.
const clap::PluginGui kGui{
    [](const clap::Plugin* p, const char* api, bool floating) {
      return WithGui("CLAP gui.is_api_supported", p, false, [&](ClapGui& g) { return g.IsApiSupported(api, floating); });
    },
    [](const clap::Plugin* p, const char** api, bool* floating) {
      return WithGui("CLAP gui.get_preferred_api", p, false, [&](ClapGui&) {
        if (api == nullptr || floating == nullptr) return false;
        *api = kOurApi;
        *floating = false;
        return true;
      });
    },
    [](const clap::Plugin* p, const char* api, bool floating) {
      return WithGui("CLAP gui.create", p, false, [&](ClapGui& g) { return g.Create(api, floating); });
    },
    [](const clap::Plugin* p) {
      // WithGui needs a result type, so entries that return nothing pass 0 as the fallback and
      // return a 0 that is dropped.
      WithGui("CLAP gui.destroy", p, 0, [](ClapGui& g) {
        g.Destroy();
        return 0;
      });
    },
    // Scale: the editor draws at one size in physical pixels.
    [](const clap::Plugin*, double) { return false; },
    [](const clap::Plugin* p, std::uint32_t* width, std::uint32_t* height) {
      return WithGui("CLAP gui.get_size", p, false, [&](ClapGui& g) { return g.Size(width, height); });
    },
    [](const clap::Plugin*) { return false; },  // can_resize
    [](const clap::Plugin*, clap::GuiResizeHints* hints) {
      if (hints == nullptr) return false;
      *hints = clap::GuiResizeHints{false, false, false, 0, 0};
      return true;
    },
    [](const clap::Plugin*, std::uint32_t*, std::uint32_t*) { return false; },  // adjust_size
    [](const clap::Plugin* p, std::uint32_t width, std::uint32_t height) {
      // Only the one size there is.
      return WithGui("CLAP gui.set_size", p, false, [&](ClapGui& g) {
        std::uint32_t w = 0, h = 0;
        // With an editor of 800 by 500, a request for 800 by 500 succeeds and one for 801 by 500
        // is refused.
        return g.Size(&w, &h) && w == width && h == height;
      });
    },
    [](const clap::Plugin* p, const clap::Window* window) {
      return WithGui("CLAP gui.set_parent", p, false, [&](ClapGui& g) { return g.SetParent(window); });
    },
    [](const clap::Plugin*, const clap::Window*) { return false; },  // set_transient: floating only
    [](const clap::Plugin*, const char*) {},                         // suggest_title: floating only
    [](const clap::Plugin* p) { return WithGui("CLAP gui.show", p, false, [](ClapGui& g) { return g.Show(); }); },
    [](const clap::Plugin* p) { return WithGui("CLAP gui.hide", p, false, [](ClapGui& g) { return g.Hide(); }); },
};

const clap::PluginTimerSupport kTimerSupport{[](const clap::Plugin* p, clap::Id timer) {
  WithGui("CLAP timer_support.on_timer", p, 0, [&](ClapGui& g) {
    g.OnTimer(timer);
    return 0;
  });
}};

const clap::PluginPosixFdSupport kPosixFdSupport{[](const clap::Plugin* p, int fd, std::uint32_t) {
  WithGui("CLAP posix_fd_support.on_fd", p, 0, [&](ClapGui& g) {
    g.OnFd(fd);
    return 0;
  });
}};

}  // namespace

// A host without one of these extensions leaves its pointer null, so registration tests the
// pointer first and the editor works without that support.
void ClapGui::QueryHost() {
  const clap::Host* host = owner_.Host();
  if (host == nullptr || host->get_extension == nullptr) return;
  host_timer_ = static_cast<const clap::HostTimerSupport*>(
      host->get_extension(host, clap::kTimerSupportExtension));
  host_fd_ = static_cast<const clap::HostPosixFdSupport*>(
      host->get_extension(host, clap::kPosixFdSupportExtension));
}

const void* ClapGui::Extension(const char* id) const {
  // A plug-in without an editor has no gui to offer, nor anything for the
  // host's timer and descriptor watch to drive. (The description, constant, since
  // any thread may ask.)
  if (!owner_.Core().Description().has_editor) return nullptr;
  if (std::strcmp(id, clap::kGuiExtension) == 0) return &kGui;
#if !defined(_WIN32)
  if (std::strcmp(id, clap::kTimerSupportExtension) == 0) return &kTimerSupport;
  if (std::strcmp(id, clap::kPosixFdSupportExtension) == 0) return &kPosixFdSupport;
#else
  (void)kTimerSupport;
  (void)kPosixFdSupport;
#endif
  return nullptr;
}

bool ClapGui::IsApiSupported(const char* api, bool floating) const {
  // The null test must precede strcmp, which cannot take a null pointer.
  return api != nullptr && !floating && std::strcmp(api, kOurApi) == 0 &&
         owner_.Core().HasEditor();
}

bool ClapGui::Create(const char* api, bool floating) {
  constexpr const char* kWhere = "CLAP gui.create";
  // A second create would register another timer and overwrite timer_, leaving the first one
  // impossible to unregister.
  if (created_) return diagnostics::Misuse(false, kWhere, "created already");
  if (!IsApiSupported(api, floating)) {
    diagnostics::ReportFailure(
        kWhere, floating ? "no floating window, only an embedded one" : "not a window API of ours");
    return false;
  }
  if (owner_.Core().Editor() == nullptr) {  // made here, on first use
    diagnostics::ReportFailure(kWhere, "the editor could not be made");
    return false;
  }
  created_ = true;
#if !defined(_WIN32)
  // (A Win32 editor window redraws on a timer of its own.)
  if (host_timer_ != nullptr && host_timer_->register_timer != nullptr) {
    // A refused timer does not fail the create: timer_registered_ stays false and OnTimer then
    // ignores every call. At 30 ms the host calls about 33 times a second.
    timer_registered_ = host_timer_->register_timer(owner_.Host(), kIdlePeriodMs, &timer_);
  }
#endif
  return true;
}

// The instance's destructor calls this too, whether or not a gui exists, hence the quiet return
// when nothing was created.
void ClapGui::Destroy() {
  if (!created_) return;
  CloseWindow();
  // timer_registered_ is set only through a non-null host_timer_, so the pointer needs no test of
  // its own here.
  if (timer_registered_ && host_timer_->unregister_timer != nullptr) {
    host_timer_->unregister_timer(owner_.Host(), timer_);
  }
  timer_registered_ = false;
  timer_ = clap::kInvalidId;
  parent_ = nullptr;
  created_ = false;
}

bool ClapGui::Size(std::uint32_t* width, std::uint32_t* height) const {
  // Needs no prior Create: asking for the size makes the editor if there is none yet.
  PlugEditor* editor = owner_.Core().Editor();
  if (width == nullptr || height == nullptr || editor == nullptr) return false;
  *width = static_cast<std::uint32_t>(editor->Width());
  *height = static_cast<std::uint32_t>(editor->Height());
  return true;
}

bool ClapGui::SetParent(const clap::Window* window) {
  constexpr const char* kWhere = "CLAP gui.set_parent";
  if (!created_) return diagnostics::Misuse(false, kWhere, "no gui created");
  if (window == nullptr || window->api == nullptr || std::strcmp(window->api, kOurApi) != 0)
    return diagnostics::Misuse(false, kWhere, "not a window of the API created");
#if defined(_WIN32)
  void* parent = window->win32;
#else
  // The X11 window id is a number carried in the pointer; id 0 becomes null and is refused below.
  void* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window->x11));
#endif
  if (parent == nullptr) return diagnostics::Misuse(false, kWhere, "no parent window");
  // OpenWindow leaves an open window where it is, so the old one must close first or it would stay
  // in the previous parent.
  CloseWindow();
  // Kept even when opening fails, so a later Show can try again in the same parent.
  parent_ = parent;
  if (OpenWindow()) return true;
  diagnostics::ReportFailure(kWhere, "the editor window did not open");
  return false;
}

bool ClapGui::Show() {
  constexpr const char* kWhere = "CLAP gui.show";
  if (!created_ || parent_ == nullptr)
    return diagnostics::Misuse(false, kWhere, "no gui with a parent");
  if (OpenWindow()) return true;
  diagnostics::ReportFailure(kWhere, "the editor window did not open");
  return false;
}

// parent_ and the timer are kept for the next Show; until then timer calls find no open window and
// do nothing.
bool ClapGui::Hide() {
  if (!created_) return false;
  CloseWindow();
  return true;
}

// Can be called with the window already open: it then skips the opening and only adds the
// descriptor watch if that is missing.
bool ClapGui::OpenWindow() {
  PlugEditor* editor = owner_.Core().Editor();
  if (editor == nullptr) return false;
  if (!editor->IsWindowOpen() && !editor->OpenWindow(parent_)) return false;
#if !defined(_WIN32)
  const int fd = editor->EventFd();
  // fd_ below 0 means nothing is watched yet, which prevents a double registration. If the host
  // refuses, fd_ stays -1, the window still counts as open, and any registered timer drives it
  // alone.
  if (fd >= 0 && fd_ < 0 && host_fd_ != nullptr && host_fd_->register_fd != nullptr &&
      host_fd_->register_fd(owner_.Host(), fd, clap::fd_flag::kRead)) {
    fd_ = fd;
  }
#endif
  return true;
}

void ClapGui::CloseWindow() {
  // The host must stop watching a descriptor that is about to close.
  if (fd_ >= 0 && host_fd_->unregister_fd != nullptr) host_fd_->unregister_fd(owner_.Host(), fd_);
  // Cleared so that OnFd ignores a late call for the old descriptor and the next OpenWindow
  // registers the new one.
  fd_ = -1;
  // ExistingEditor, since closing must not create an editor just to find that it has no window.
  PlugEditor* editor = owner_.Core().ExistingEditor();
  if (editor != nullptr && editor->IsWindowOpen()) editor->CloseWindow();
}

// Shared by the timer and the descriptor watch; a callback that arrives while the window is closed
// has no effect.
void ClapGui::RunIdle() {
  PlugEditor* editor = owner_.Core().ExistingEditor();
  if (editor != nullptr && editor->IsWindowOpen()) editor->Idle();
}

void ClapGui::OnTimer(clap::Id timer) {
  // timer_ means something only while timer_registered_ is true; calls for other ids are dropped.
  if (timer_registered_ && timer == timer_) RunIdle();
}

void ClapGui::OnFd(int fd) {
  // The first test keeps a host's -1 from matching the -1 that marks no watch.
  if (fd_ >= 0 && fd == fd_) RunIdle();
}

}  // namespace plug
