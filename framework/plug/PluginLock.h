#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace plug {

// The framework's re-entrant lock type. Each core has two (IPlugBase::Lock, the
// processing lock, and IPlugBase::StateLock, the presets' and state's); which
// thread takes which is set out in IPlugBase.h. Any thread may take one; the audio
// thread takes only the processing lock, and other threads take that only while
// processing is off, so the audio thread never waits on another thread.
//
// The audio thread takes the processing lock on every block and again in the
// hooks it runs under it: the outermost lock is one uncontended mutex lock and
// unlock, and taking it again on the owning thread touches no shared memory.
class PluginLock {
 public:
  void lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    mutex_.lock();
    Own(self);
  }
  bool try_lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return true;
    }
    if (!mutex_.try_lock()) return false;
    Own(self);
    return true;
  }
  // Only by the thread that holds the lock.
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }

 private:
  void Own(std::thread::id self) {
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  std::mutex mutex_;
  // The holding thread (none when free). Only the holder writes its own id here,
  // so a thread that reads its own id holds the lock.
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // written only by the holder
};

using PluginLockGuard = std::lock_guard<PluginLock>;

}  // namespace plug
