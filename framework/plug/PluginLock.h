#pragma once

#include <mutex>

namespace plug {

// The framework's re-entrant lock. Every host call that reaches the effect holds
// it, and the effect's own Reset and OnParameterChanged take it again, so that
// processing, parameter changes and state restore never overlap. Nobody holds
// it for longer than one such call.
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
