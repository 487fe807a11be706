/*
 * Folds the editor's notes into one slot of atomics per parameter and turns them into host events.
 * Begin, Value and End fill the slot first and raise noted_ after it; Flush clears noted_ first
 * and reads the slots after it, so a note landing during a pass is picked up by that pass or the
 * next. A refused push leaves its slot pending and raises noted_ again.
 */
#include "host/clap/ClapEditReport.h"

namespace plug {

namespace {

bool PushGesture(const clap::OutputEvents* out, std::uint16_t type, std::uint32_t time,
                 clap::Id id) {
  clap::EventParamGesture event{};
  event.header = {sizeof event, time, clap::kCoreEventSpace, type, 0};
  event.param_id = id;
  return out->try_push(out, &event.header);
}

bool PushValue(const clap::OutputEvents* out, std::uint32_t time, clap::Id id, double value) {
  clap::EventParamValue event{};
  event.header = {sizeof event, time, clap::kCoreEventSpace, clap::event::kParamValue, 0};
  event.param_id = id;
  event.cookie = nullptr;
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  return out->try_push(out, &event.header);
}

}  // namespace

// One slot is allocated even for a count of zero; the index checks against count_ keep it unused.
ClapEditReport::ClapEditReport(int parameters)
    : count_(parameters > 0 ? parameters : 0), slots_(new Slot[count_ > 0 ? count_ : 1]) {}

void ClapEditReport::Begin(int index) {
  if (index < 0 || index >= count_) return;
  slots_[index].open.store(true);
  slots_[index].touched.store(true);
  noted_.store(true);
  flush_wanted_.store(true);
}

void ClapEditReport::Value(int index, double plain) {
  if (index < 0 || index >= count_) return;
  // The value goes in before its mark, so a flush that takes the mark reads this value or a newer
  // one.
  slots_[index].value.store(plain);
  slots_[index].value_dirty.store(true);
  noted_.store(true);
  flush_wanted_.store(true);
}

void ClapEditReport::End(int index) {
  if (index < 0 || index >= count_) return;
  slots_[index].open.store(false);
  noted_.store(true);
  flush_wanted_.store(true);
}

void ClapEditReport::Flush(const clap::OutputEvents* out, std::uint32_t time,
                           const clap::Id* ids) {
  if (out == nullptr || out->try_push == nullptr) return;
  // Most blocks come with no edit: one load instead of a pass over every slot.
  if (!noted_.load(std::memory_order_acquire)) return;
  noted_.store(false);  // before the pass: a note made during it raises it again
  bool left = false;
  for (int i = 0; i < count_; ++i) {
    Slot& slot = slots_[i];
    const bool touched = slot.touched.exchange(false);
    const bool dirty = slot.value_dirty.exchange(false);
    // Begin, 3, 5, End between two flushes gives begin, 5, end. A value noted without a Begin
    // still gets a begin sent before it.
    if ((touched || dirty) && !slot.host_open) {
      if (!PushGesture(out, clap::event::kParamGestureBegin, time, ids[i])) {
        slot.touched.store(touched || slot.touched.load());
        if (dirty) slot.value_dirty.store(true);
        left = true;
        continue;
      }
      slot.host_open = true;
    }
    if (dirty && !PushValue(out, time, ids[i], slot.value.load())) {
      slot.value_dirty.store(true);
      left = true;
      continue;  // the end waits for the value
    }
    // A gesture closed and reopened since the last flush reads as open here, so the host's gesture
    // simply runs on.
    if (slot.host_open && !slot.open.load()) {
      if (PushGesture(out, clap::event::kParamGestureEnd, time, ids[i])) {
        slot.host_open = false;
      } else {
        left = true;
      }
    }
  }
  if (left) noted_.store(true);  // the next flush tries again
}

}  // namespace plug
