#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace split {

// A first-in first-out hand-over of buffer slot numbers between the stages of
// a render. Abort wakes every waiting stage and makes all later pops answer
// kAborted, so that one failing stage stops the others.
class SlotQueue {
 public:
  static constexpr int kEnd = -1;      // no more slots will come
  static constexpr int kAborted = -2;  // the render is being abandoned

  void Push(int slot) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (aborted_) return;
      slots_.push_back(slot);
    }
    ready_.notify_one();
  }

  int Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return aborted_ || !slots_.empty(); });
    if (aborted_) return kAborted;
    const int slot = slots_.front();
    slots_.pop_front();
    return slot;
  }

  void Abort() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      aborted_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<int> slots_;
  bool aborted_ = false;
};

}  // namespace split
