#pragma once

#include <cstdint>

#include "host/clap/ClapAbi.h"

namespace plug {

class ClapPlugin;

// The editor as the gui extension shows it: embedded only (X11 on Linux, Win32
// on Windows), one fixed size. On Linux the host's timer drives it (redraws, and
// the X connection's events) together with a watch on the X connection; a Win32
// window gets its messages from the host's loop and redraws on its own timer. Every call
// is on the main thread. The native window exists from set_parent until hide or
// destroy; show opens it again in the same parent.
class ClapGui {
 public:
  explicit ClapGui(ClapPlugin& owner) : owner_(owner) {}
  ClapGui(const ClapGui&) = delete;
  ClapGui& operator=(const ClapGui&) = delete;

  // From the instance's init: the host's timer and descriptor support.
  void QueryHost();
  // For a plug-in with an editor the gui table, on Linux also timer-support and
  // posix-fd-support; null otherwise.
  const void* Extension(const char* id) const;

  bool IsApiSupported(const char* api, bool floating) const;
  bool Create(const char* api, bool floating);
  void Destroy();
  bool Size(std::uint32_t* width, std::uint32_t* height) const;
  bool SetParent(const clap::Window* window);
  bool Show();
  bool Hide();
  void OnTimer(clap::Id timer);
  void OnFd(int fd);

  // How often the host's timer drives the editor.
  static constexpr std::uint32_t kIdlePeriodMs = 30;

 private:
  bool OpenWindow();
  void CloseWindow();
  void RunIdle();

  ClapPlugin& owner_;
  const clap::HostTimerSupport* host_timer_ = nullptr;
  const clap::HostPosixFdSupport* host_fd_ = nullptr;
  bool created_ = false;
  void* parent_ = nullptr;  // the host's window: an X11 Window id or an HWND
  bool timer_registered_ = false;
  clap::Id timer_ = clap::kInvalidId;
  int fd_ = -1;  // the X connection's descriptor while watched
};

}  // namespace plug
