#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace plug {

// One flag per parameter, raised by any number of threads and taken by one:
// the hand-over of "this parameter changed" between threads. Wait-free; no
// allocation after construction. Raising a flag releases what the raising thread
// stored before it (the parameter's value) to the thread that takes it.
class ChangeFlags {
 public:
  explicit ChangeFlags(int count)
      : words_((count + 63) / 64 > 0 ? (count + 63) / 64 : 0),
        bits_(std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(words_))) {
    for (int w = 0; w < words_; ++w) bits_[w].store(0, std::memory_order_relaxed);
  }

  // Any thread. `index` must be within the count.
  void Raise(int index) {
    bits_[index / 64].fetch_or(uint64_t{1} << (index % 64), std::memory_order_release);
  }

  // Any thread: whether a flag is raised (a hint: one may be raised just after).
  bool AnyRaised() const {
    for (int w = 0; w < words_; ++w) {
      if (bits_[w].load(std::memory_order_relaxed) != 0) return true;
    }
    return false;
  }

  // The taking thread: calls `take(index)` for every raised flag, lowering it first.
  template <typename Take>
  void TakeEach(Take take) {
    for (int w = 0; w < words_; ++w) {
      if (bits_[w].load(std::memory_order_relaxed) == 0) continue;
      uint64_t bits = bits_[w].exchange(0, std::memory_order_acquire);
      while (bits != 0) {
        const int bit = __builtin_ctzll(bits);
        bits &= bits - 1;
        take(w * 64 + bit);
      }
    }
  }

 private:
  const int words_;
  std::unique_ptr<std::atomic<uint64_t>[]> bits_;
};

}  // namespace plug
