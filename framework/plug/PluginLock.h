#pragma once

#include <mutex>

namespace plug {

// The framework's re-entrant lock type. Each core has two (IPlugBase::Lock, the
// processing lock, and IPlugBase::StateLock, the presets' and state's); which
// thread takes which is set out in IPlugBase.h. Any thread may take one; the audio
// thread takes only the processing lock, and other threads take that only while
// processing is off, so the audio thread never waits on another thread.
class PluginLock {
 public:
  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

using PluginLockGuard = std::lock_guard<PluginLock>;

}  // namespace plug
