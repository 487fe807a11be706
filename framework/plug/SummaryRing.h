#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace plug {

// The hand-over of small per-block records (a block's peaks, say) from the audio
// thread to the interface thread: one writer, one reader, a fixed number of slots
// made with the ring. The writer never waits, allocates or calls the system: when
// the reader falls behind by more than the capacity (an editor that is closed, or
// slow), the newest records overwrite the oldest, and the reader counts what it
// lost. Each slot is a sequence lock over the record's words, so a record the
// writer overwrites while the reader copies it is seen as lost, never torn.
//
// Threads: Push on one writing thread at a time (the audio thread, or a thread that
// holds the lock the audio thread takes for its blocks); Drain, SkipToNewest and
// Dropped on one reading thread at a time (the interface thread); Capacity and
// Published on any thread.
template <typename Record>
class SummaryRing {
  static_assert(std::is_trivially_copyable_v<Record>, "records are copied word by word");
  static_assert(std::is_default_constructible_v<Record>);

 public:
  // `capacity` is rounded up to a power of two, at least 2.
  explicit SummaryRing(int capacity) : capacity_(RoundUp(capacity)), slots_(new Slot[capacity_]) {}
  SummaryRing(const SummaryRing&) = delete;
  SummaryRing& operator=(const SummaryRing&) = delete;

  int Capacity() const { return static_cast<int>(capacity_); }
  // How many records were ever pushed.
  std::uint64_t Published() const { return head_.load(std::memory_order_acquire); }

  // Writer.
  void Push(const Record& record) noexcept {
    const std::uint64_t n = head_.load(std::memory_order_relaxed);
    Slot& slot = slots_[n & (capacity_ - 1)];
    std::uint64_t words[kWords] = {};
    std::memcpy(words, &record, sizeof(Record));
    // Odd while being written; the fence keeps the words' stores after it.
    slot.sequence.store(2 * n + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t w = 0; w < kWords; ++w) slot.words[w].store(words[w], std::memory_order_relaxed);
    slot.sequence.store(2 * n + 2, std::memory_order_release);
    head_.store(n + 1, std::memory_order_release);
  }

  // Reader: calls `take(const Record&)` for every record pushed since the last
  // drain that is still whole, oldest first; answers how many it took.
  template <typename Take>
  int Drain(Take&& take) {
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    if (head - next_ > capacity_) {
      dropped_ += head - capacity_ - next_;
      next_ = head - capacity_;
    }
    int taken = 0;
    for (; next_ < head; ++next_) {
      Record record;
      if (!Read(next_, &record)) {
        ++dropped_;  // overwritten while this loop ran
        continue;
      }
      take(static_cast<const Record&>(record));
      ++taken;
    }
    return taken;
  }

  // Reader: forgets every record pushed so far (a reader that was away and must
  // not show them as new). They do not count as dropped.
  void SkipToNewest() { next_ = head_.load(std::memory_order_acquire); }

  // Reader: records overwritten before the reader took them.
  std::uint64_t Dropped() const { return dropped_; }

 private:
  static constexpr std::size_t kWords = (sizeof(Record) + 7) / 8;
  struct Slot {
    std::atomic<std::uint64_t> sequence{0};  // 2n + 2 once record n is whole
    std::atomic<std::uint64_t> words[kWords] = {};
  };

  static std::size_t RoundUp(int capacity) {
    std::size_t size = 2;
    while (size < static_cast<std::size_t>(capacity > 0 ? capacity : 0)) size *= 2;
    return size;
  }

  bool Read(std::uint64_t n, Record* record) const {
    const Slot& slot = slots_[n & (capacity_ - 1)];
    const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
    if (before != 2 * n + 2) return false;
    std::uint64_t words[kWords];
    for (std::size_t w = 0; w < kWords; ++w) words[w] = slot.words[w].load(std::memory_order_relaxed);
    // The words' loads stay before the second look at the sequence.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.sequence.load(std::memory_order_relaxed) != before) return false;
    std::memcpy(record, words, sizeof(Record));
    return true;
  }

  const std::size_t capacity_;
  const std::unique_ptr<Slot[]> slots_;
  alignas(64) std::atomic<std::uint64_t> head_{0};  // written by the writer only
  // The reader's own, away from the writer's line.
  alignas(64) std::uint64_t next_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace plug
