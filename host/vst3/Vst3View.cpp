/*
 * Presents the effect's editor to a host as a plug-in view. attached opens the editor window and
 * then looks for the host's run loop, whose timer and file descriptor callbacks both end in the
 * editor's Idle. removed and the destructor go through Detach, which undoes this in reverse order.
 * The view holds counted references to its owner, its frame and the run loop. `attached_` decides
 * whether idle calls reach the editor and whether there is anything to detach.
 */
#include "host/vst3/Vst3View.h"

#include <cstring>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/IPlugBase.h"
#include "framework/plug/PlugEditor.h"
#include "host/vst3/IPlugVST3.h"
#include "host/vst3/Vst3References.h"

namespace vst3 {

namespace {

#if defined(_WIN32)
constexpr const char* kOurPlatformType = kPlatformTypeHWND;
#else
constexpr const char* kOurPlatformType = kPlatformTypeX11EmbedWindowID;
#endif

bool IsOurPlatform(FIDString type) {
  // Platform types are strings, so their contents are compared; the host's pointer need not equal
  // ours.
  return type != nullptr && std::strcmp(type, kOurPlatformType) == 0;
}

// A non-null result carries the reference added by queryInterface. It passes to the caller, and
// DisconnectRunLoop releases it.
linux_ui::IRunLoop* RunLoopOf(FUnknown* object) {
  if (object == nullptr) return nullptr;
  void* run_loop = nullptr;
  if (object->queryInterface(linux_ui::IRunLoop::iid.data(), &run_loop) != kResultOk) {
    return nullptr;
  }
  // Some hosts answer with success and a null pointer: only the pointer counts.
  return static_cast<linux_ui::IRunLoop*>(run_loop);
}

}  // namespace

Vst3View::Vst3View(plug::IPlugVST3& owner) : owner_(owner) {
  // The view keeps the effect alive, because a host may drop its own references to the effect
  // while the view still exists.
  owner_.addRef();
}

Vst3View::~Vst3View() {
  // The order matters: Detach reaches the editor through the owner, so the owner's reference has
  // to go last.
  Detach();
  if (frame_ != nullptr) frame_->release();
  owner_.release();
}

plug::PlugEditor* Vst3View::Editor() { return owner_.Plug().Editor(); }

tresult BRINDLE_VST3_API Vst3View::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3View::queryInterface",
                                     "bad argument: obj == nullptr");
  }
  *obj = nullptr;
  if (iid == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3View::queryInterface",
                                     "bad argument: iid == nullptr");
  }
  // FUnknown and IPlugView share this branch, so a request for either gives the same pointer. The
  // handler interfaces are separate bases with addresses of their own, so each needs its own cast
  // before it is stored in a void pointer.
  if (FUnknown::iid.Matches(iid) || IPlugView::iid.Matches(iid)) {
    *obj = static_cast<IPlugView*>(this);
  } else if (linux_ui::ITimerHandler::iid.Matches(iid)) {
    *obj = static_cast<linux_ui::ITimerHandler*>(this);
  } else if (linux_ui::IEventHandler::iid.Matches(iid)) {
    *obj = static_cast<linux_ui::IEventHandler*>(this);
  } else {
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

uint32 BRINDLE_VST3_API Vst3View::addRef() { return ++references_; }

uint32 BRINDLE_VST3_API Vst3View::release() {
  // The last release deletes this object, so nothing here may touch a member afterwards; the
  // returned count is a local copy.
  return ReleaseReference(references_, [this] { delete this; });
}

tresult BRINDLE_VST3_API Vst3View::isPlatformTypeSupported(FIDString type) {
  if (type == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3View::isPlatformTypeSupported",
                                     "bad argument: type == nullptr");
  }
  return IsOurPlatform(type) ? kResultTrue : kResultFalse;
}

tresult BRINDLE_VST3_API Vst3View::attached(void* parent, FIDString type) {
  if (parent == nullptr || type == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3View::attached",
                                     "bad argument: parent == nullptr || type == nullptr");
  }
  if (!IsOurPlatform(type))
    return plug::diagnostics::Misuse(kResultFalse, "Vst3View::attached",
                                     "not a platform type of ours");
  // A second attach is refused before the editor is touched, so the open window and its
  // registrations stay as they are.
  if (attached_)
    return plug::diagnostics::Misuse(kResultFalse, "Vst3View::attached", "attached already");
  try {
    plug::PlugEditor* editor = Editor();
    if (editor == nullptr) {
      plug::diagnostics::ReportFailure("Vst3View::attached", "the editor could not be made");
      return kResultFalse;
    }
    if (!editor->OpenWindow(parent)) {
      plug::diagnostics::ReportFailure("Vst3View::attached", "the editor window did not open");
      return kResultFalse;
    }
    // The flag is set before the run loop is connected, since RunEditorIdle ignores callbacks
    // while it is false. It also means that, if connecting throws, a later Detach still closes the
    // window.
    attached_ = true;
    ConnectRunLoop();
    return kResultOk;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3View::attached");
  }
}

tresult BRINDLE_VST3_API Vst3View::removed() {
  try {
    // A call without an attached view, such as a second removed, changes nothing and answers
    // false.
    if (!attached_) return kResultFalse;
    Detach();
    return kResultOk;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3View::removed");
  }
}

void Vst3View::Detach() {
  if (!attached_) return;
  // Cleared first, so a callback or a nested Detach during the teardown returns at once.
  attached_ = false;
  // The run loop must not call into a window that is about to go.
  DisconnectRunLoop();
  try {
    plug::PlugEditor* editor = Editor();
    if (editor != nullptr) {
      editor->CloseWindow();
    }
  } catch (...) {
    // The destructor calls this too, and an exception leaving a destructor would end the program.
    plug::diagnostics::ReportCurrentException("Vst3View::Detach");
  }
}

void Vst3View::ConnectRunLoop() {
  // The frame is where hosts offer their run loop; some offer it through the
  // context they initialised the effect with.
  run_loop_ = RunLoopOf(frame_);
  // The frame is asked first and the host context only if it has none. Without a run loop from
  // either, nothing is registered and the view stays open.
  if (run_loop_ == nullptr) run_loop_ = RunLoopOf(owner_.HostContext());
  if (run_loop_ == nullptr) return;
  // The outcome is remembered so that DisconnectRunLoop takes back only what the host accepted.
  timer_registered_ =
      run_loop_->registerTimer(static_cast<linux_ui::ITimerHandler*>(this), kIdleIntervalMs) ==
      kResultOk;
  plug::PlugEditor* editor = Editor();
  // A negative descriptor means there is nothing to watch; the timer alone then drives the editor.
  const int fd = editor != nullptr ? editor->EventFd() : -1;
  if (fd >= 0) {
    fd_registered_ = run_loop_->registerEventHandler(
                         static_cast<linux_ui::IEventHandler*>(this), fd) == kResultOk;
  }
}

void Vst3View::DisconnectRunLoop() {
  if (run_loop_ == nullptr) return;
  // Both handlers are unregistered while our reference still keeps the run loop alive; the release
  // comes after.
  if (timer_registered_) run_loop_->unregisterTimer(static_cast<linux_ui::ITimerHandler*>(this));
  if (fd_registered_) {
    run_loop_->unregisterEventHandler(static_cast<linux_ui::IEventHandler*>(this));
  }
  timer_registered_ = false;
  fd_registered_ = false;
  run_loop_->release();
  // With the pointer null and both flags cleared, a second call does nothing and a later attach
  // starts afresh.
  run_loop_ = nullptr;
}

void Vst3View::RunEditorIdle() {
  if (!attached_) return;
  try {
    plug::PlugEditor* editor = Editor();
    if (editor == nullptr) return;
    editor->Idle();
  } catch (...) {
    // The callbacks return nothing, so a failure can only be reported; it must not travel into the
    // host's event loop.
    plug::diagnostics::ReportCurrentException("Vst3View::RunEditorIdle");
  }
}

void BRINDLE_VST3_API Vst3View::onTimer() { RunEditorIdle(); }

void BRINDLE_VST3_API Vst3View::onFDIsSet(linux_ui::FileDescriptor /*fd*/) { RunEditorIdle(); }

tresult BRINDLE_VST3_API Vst3View::onWheel(float /*distance*/) { return kResultFalse; }

tresult BRINDLE_VST3_API Vst3View::onKeyDown(char16 /*key*/, int16 /*keyCode*/,
                                             int16 /*modifiers*/) {
  return kResultFalse;  // not handled: the host keeps the key
}

tresult BRINDLE_VST3_API Vst3View::onKeyUp(char16 /*key*/, int16 /*keyCode*/,
                                           int16 /*modifiers*/) {
  return kResultFalse;
}

tresult BRINDLE_VST3_API Vst3View::getSize(ViewRect* size) {
  if (size == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3View::getSize",
                                     "bad argument: size == nullptr");
  }
  try {
    plug::PlugEditor* editor = Editor();
    if (editor == nullptr) return kResultFalse;
    // The rectangle starts at the origin, so right and bottom are simply the editor's width and
    // height.
    size->left = 0;
    size->top = 0;
    size->right = editor->Width();
    size->bottom = editor->Height();
    return kResultOk;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3View::getSize");
  }
}

tresult BRINDLE_VST3_API Vst3View::onSize(ViewRect* newSize) {
  if (newSize == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3View::onSize",
                                     "bad argument: newSize == nullptr");
  }
  return kResultOk;  // the editor has one fixed size
}

tresult BRINDLE_VST3_API Vst3View::onFocus(TBool /*state*/) { return kResultOk; }

tresult BRINDLE_VST3_API Vst3View::setFrame(IPlugFrame* frame) {
  try {
    if (frame == frame_) return kResultOk;
    // The new frame is referenced before the old one is released, and setting the same frame again
    // changes no count. Null just drops the current frame. An existing run loop connection is not
    // touched, as it holds its own reference.
    if (frame != nullptr) frame->addRef();
    if (frame_ != nullptr) frame_->release();
    frame_ = frame;
    return kResultOk;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3View::setFrame");
  }
}

// Goes with the fixed size that onSize and checkSizeConstraint assume.
tresult BRINDLE_VST3_API Vst3View::canResize() { return kResultFalse; }

tresult BRINDLE_VST3_API Vst3View::checkSizeConstraint(ViewRect* rect) {
  if (rect == nullptr) {
    return plug::diagnostics::Misuse(kInvalidArgument, "Vst3View::checkSizeConstraint",
                                     "bad argument: rect == nullptr");
  }
  try {
    plug::PlugEditor* editor = Editor();
    if (editor == nullptr) return kResultFalse;
    // The proposed top left corner is kept and only the extent is replaced. For an editor of 600
    // by 400, a rectangle starting at (10, 20) ends at (610, 420), whatever size was proposed.
    rect->right = rect->left + editor->Width();
    rect->bottom = rect->top + editor->Height();
    return kResultOk;
  } catch (...) {
    return plug::diagnostics::Swallowed(kInternalError, "Vst3View::checkSizeConstraint");
  }
}

}  // namespace vst3
