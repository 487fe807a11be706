#pragma once

#include <atomic>

#include "host/vst3/Vst3Abi.h"

namespace plug {
class IPlugVST3;
class PlugEditor;
}  // namespace plug

namespace vst3 {

// The host's view on the effect's editor. The native window exists only between
// attached() and removed(); while it does, the host's run loop drives it: a
// timer calls the editor's Idle (events and redraws) and, when the editor has an
// event descriptor, a watch on it does the same as soon as events arrive.
// Interface thread only; takes none of the core's locks (the editor draws from
// its own copy of the parameters). Asking for a view makes the editor.
class Vst3View final : public IPlugView,
                       public linux_ui::ITimerHandler,
                       public linux_ui::IEventHandler {
 public:
  // Count 1, owned by the caller; keeps the effect alive while it exists.
  explicit Vst3View(plug::IPlugVST3& owner);
  Vst3View(const Vst3View&) = delete;
  Vst3View& operator=(const Vst3View&) = delete;

  tresult BRINDLE_VST3_API queryInterface(const TUID iid, void** obj) override;
  uint32 BRINDLE_VST3_API addRef() override;
  uint32 BRINDLE_VST3_API release() override;

  tresult BRINDLE_VST3_API isPlatformTypeSupported(FIDString type) override;
  tresult BRINDLE_VST3_API attached(void* parent, FIDString type) override;
  tresult BRINDLE_VST3_API removed() override;
  tresult BRINDLE_VST3_API onWheel(float distance) override;
  tresult BRINDLE_VST3_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
  tresult BRINDLE_VST3_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
  tresult BRINDLE_VST3_API getSize(ViewRect* size) override;
  tresult BRINDLE_VST3_API onSize(ViewRect* newSize) override;
  tresult BRINDLE_VST3_API onFocus(TBool state) override;
  tresult BRINDLE_VST3_API setFrame(IPlugFrame* frame) override;
  tresult BRINDLE_VST3_API canResize() override;
  tresult BRINDLE_VST3_API checkSizeConstraint(ViewRect* rect) override;

  void BRINDLE_VST3_API onTimer() override;
  void BRINDLE_VST3_API onFDIsSet(linux_ui::FileDescriptor fd) override;

  // How often the run-loop timer drives the editor.
  static constexpr linux_ui::TimerInterval kIdleIntervalMs = 20;

 private:
  ~Vst3View();

  plug::PlugEditor* Editor();
  void RunEditorIdle();
  void ConnectRunLoop();
  void DisconnectRunLoop();
  void Detach();

  plug::IPlugVST3& owner_;
  std::atomic<uint32> references_{1};
  IPlugFrame* frame_ = nullptr;              // one reference held
  linux_ui::IRunLoop* run_loop_ = nullptr;   // one reference held while attached
  bool attached_ = false;
  bool timer_registered_ = false;
  bool fd_registered_ = false;
};

}  // namespace vst3
