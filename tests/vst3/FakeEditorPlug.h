#pragma once

#include <stdexcept>

#include "framework/plug/IPlugBase.h"
#include "framework/plug/PlugEditor.h"

namespace vst3test {

// An editor that records what the view asks of it, without any window system.
class FakeEditor final : public plug::PlugEditor {
 public:
  int Width() const override { return 849; }
  int Height() const override { return 155; }
  void SetParameterFromPlug(int, double) override { ++refreshes; }
  bool OpenWindow(void* parent) override {
    if (throw_on_open) throw std::runtime_error("no display");
    if (!open_succeeds) return false;
    opened_with = parent;
    open = true;
    ++opens;
    return true;
  }
  void CloseWindow() override {
    open = false;
    ++closes;
  }
  bool IsWindowOpen() const override { return open; }
  void Idle() override {
    ++idles;
    if (throw_on_idle) throw std::runtime_error("lost the display");
  }
  int EventFd() const override { return event_fd; }

  void* opened_with = nullptr;
  bool open = false;
  bool open_succeeds = true;
  bool throw_on_open = false;
  bool throw_on_idle = false;
  int event_fd = 17;
  int opens = 0;
  int closes = 0;
  int idles = 0;
  int refreshes = 0;
};

// Settings for the next plug CreatePlug makes in the adapter tests.
struct FakePlugOptions {
  bool with_editor = true;
  bool fail_creation = false;
};
FakePlugOptions& NextFakePlug();

// The editor of the plug made last (null when it had none).
FakeEditor* LastFakeEditor();

}  // namespace vst3test
