/*
 * Implements the objects a host hands to an effect, kept simple enough for a test to inspect
 * afterwards. Each queryInterface goes through Answer, which counts a reference on the object it
 * returns, so the counts in Counted show whether the effect gave them back. The stream keeps bytes
 * and one position shared by reads and writes, the component handler logs edits in call order, and
 * the parameter changes own one queue per added ID. The run loop only stores registrations;
 * nothing here calls a handler.
 */
#include "tests/hosts/vst3/Vst3TestHostObjects.h"

#include <algorithm>
#include <cstring>

namespace vst3test {

using namespace vst3;

namespace {

// FUnknown is answered with the same pointer as Interface, and the reference is added before the
// pointer is handed out. An unknown iid sets *obj to null, so the caller isn't left with a stale
// pointer.
template <typename Interface, typename Self>
tresult Answer(Self* self, const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (FUnknown::iid.Matches(iid) || Interface::iid.Matches(iid)) {
    self->addRef();
    *obj = static_cast<Interface*>(self);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace

// ---- MemoryStream ----

tresult BRINDLE_VST3_API MemoryStream::queryInterface(const TUID iid, void** obj) {
  return Answer<IBStream>(this, iid, obj);
}

tresult BRINDLE_VST3_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  // The count is cleared before the arguments are checked, so a rejected call reports 0 bytes
  // rather than an old value.
  if (numBytesRead != nullptr) *numBytesRead = 0;
  if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
  int64_t available = static_cast<int64_t>(bytes_.size()) - position_;
  // With 10 bytes stored and the position at 8, a request for 4 yields 2, or 1 if the chunk size
  // is 1. After a seek past the end, available is negative, and the clamp to 0 turns that into an
  // empty successful read.
  int64_t count = std::max<int64_t>(0, std::min<int64_t>(numBytes, available));
  if (chunk_ > 0) count = std::min<int64_t>(count, chunk_);
  if (count > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
  position_ += count;
  if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(count);
  return kResultOk;
}

tresult BRINDLE_VST3_API MemoryStream::write(void* buffer, int32 numBytes,
                                             int32* numBytesWritten) {
  if (numBytesWritten != nullptr) *numBytesWritten = 0;
  if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
  const size_t end = static_cast<size_t>(position_) + static_cast<size_t>(numBytes);
  // The stream grows but never shrinks: with 4 bytes stored and the position at 3, writing 3 bytes
  // resizes to 6 and overwrites the last old byte. If the position lies past the end, resize fills
  // the gap with zeros.
  if (bytes_.size() < end) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(numBytes));
  position_ += numBytes;
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult BRINDLE_VST3_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  // A mode other than set or current counts from the end.
  int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position_
                                                              : static_cast<int64_t>(bytes_.size());
  // Only positions before the start are refused, leaving position_ and *result untouched. A
  // position past the end is accepted; read and write handle it.
  if (base + pos < 0) return kInvalidArgument;
  position_ = base + pos;
  if (result != nullptr) *result = position_;
  return kResultOk;
}

tresult BRINDLE_VST3_API MemoryStream::tell(int64* pos) {
  if (pos == nullptr) return kInvalidArgument;
  *pos = position_;
  return kResultOk;
}

// ---- TestHostApplication ----

tresult BRINDLE_VST3_API TestHostApplication::queryInterface(const TUID iid, void** obj) {
  return Answer<IHostApplication>(this, iid, obj);
}

tresult BRINDLE_VST3_API TestHostApplication::getName(TChar* name) {
  ++name_queries_;
  const char* text = "Brindle Test Host";
  size_t i = 0;
  // Widening char by char works because the text is plain ASCII. The caller's buffer must hold 18
  // units: 17 characters and the terminator.
  for (; text[i] != '\0'; ++i) name[i] = static_cast<TChar>(text[i]);
  name[i] = 0;
  return kResultOk;
}

tresult BRINDLE_VST3_API TestHostApplication::createInstance(TUID, TUID, void** obj) {
  // Creation is always refused, with the output cleared so that a caller ignoring the result finds
  // null.
  if (obj != nullptr) *obj = nullptr;
  return kNotImplemented;
}

// ---- RecordingComponentHandler ----

tresult BRINDLE_VST3_API RecordingComponentHandler::queryInterface(const TUID iid, void** obj) {
  return Answer<IComponentHandler>(this, iid, obj);
}

tresult BRINDLE_VST3_API RecordingComponentHandler::beginEdit(ParamID id) {
  // Begin and end carry no value, so 0.0 is only a filler; the kind tells it apart from a
  // performed edit to 0.
  edits_.push_back({'b', id, 0.0});
  return kResultOk;
}

tresult BRINDLE_VST3_API RecordingComponentHandler::performEdit(ParamID id, ParamValue value) {
  edits_.push_back({'p', id, value});
  return kResultOk;
}

tresult BRINDLE_VST3_API RecordingComponentHandler::endEdit(ParamID id) {
  edits_.push_back({'e', id, 0.0});
  return kResultOk;
}

tresult BRINDLE_VST3_API RecordingComponentHandler::restartComponent(int32) { return kResultOk; }

// ---- Parameter changes ----

tresult BRINDLE_VST3_API TestParamValueQueue::queryInterface(const TUID iid, void** obj) {
  return Answer<IParamValueQueue>(this, iid, obj);
}

tresult BRINDLE_VST3_API TestParamValueQueue::getPoint(int32 index, int32* sampleOffset,
                                                       ParamValue* value) {
  if (sampleOffset == nullptr || value == nullptr) return kInvalidArgument;
  // A bad index answers kResultFalse and leaves both outputs as they were, while null outputs are
  // an invalid argument.
  if (index < 0 || index >= getPointCount()) return kResultFalse;
  *sampleOffset = points_[static_cast<size_t>(index)].first;
  *value = points_[static_cast<size_t>(index)].second;
  return kResultOk;
}

tresult BRINDLE_VST3_API TestParamValueQueue::addPoint(int32 sampleOffset, ParamValue value,
                                                       int32* index) {
  // Points stay in call order, neither sorted by offset nor merged, so a test must add them in the
  // order the effect should see.
  points_.emplace_back(sampleOffset, value);
  if (index != nullptr) *index = getPointCount() - 1;
  return kResultOk;
}

TestParameterChanges::~TestParameterChanges() {
  // The queues were allocated in addParameterData and are deleted whatever their reference count.
  // Entries from AddNullQueue are null, which delete ignores.
  for (TestParamValueQueue* queue : queues_) delete queue;
}

tresult BRINDLE_VST3_API TestParameterChanges::queryInterface(const TUID iid, void** obj) {
  return Answer<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* BRINDLE_VST3_API TestParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= getParameterCount()) return nullptr;
  // The result can also be null for a valid index, if AddNullQueue made that entry. No reference
  // is added; the queue lives as long as this object.
  return queues_[static_cast<size_t>(index)];
}

IParamValueQueue* BRINDLE_VST3_API TestParameterChanges::addParameterData(const ParamID* id,
                                                                          int32* index) {
  if (id == nullptr) return nullptr;
  for (size_t i = 0; i < queues_.size(); ++i) {
    // An ID that already has a queue gets the same one back, so an ID never has two. Null entries
    // are skipped but still take up an index.
    if (queues_[i] != nullptr && queues_[i]->getParameterId() == *id) {
      if (index != nullptr) *index = static_cast<int32>(i);
      return queues_[i];
    }
  }
  queues_.push_back(new TestParamValueQueue(*id));
  if (index != nullptr) *index = getParameterCount() - 1;
  return queues_.back();
}

void TestParameterChanges::Add(ParamID id, double value, int32_t offset) {
  int32 index = 0;
  // The call can't return null here because &id is never null. index first receives the queue's
  // index and then the point's; neither is used. Adding twice for one ID gives one queue with two
  // points.
  addParameterData(&id, &index)->addPoint(offset, value, &index);
}

// ---- Run loop and frame ----

tresult BRINDLE_VST3_API TestRunLoop::queryInterface(const TUID iid, void** obj) {
  return Answer<linux_ui::IRunLoop>(this, iid, obj);
}

tresult BRINDLE_VST3_API TestRunLoop::registerEventHandler(linux_ui::IEventHandler* handler,
                                                           linux_ui::FileDescriptor fd) {
  if (handler == nullptr) return kInvalidArgument;
  // Handlers are stored without addRef, and a repeated registration makes a second entry.
  event_handlers.emplace_back(handler, fd);
  return kResultOk;
}

tresult BRINDLE_VST3_API TestRunLoop::unregisterEventHandler(linux_ui::IEventHandler* handler) {
  for (auto it = event_handlers.begin(); it != event_handlers.end(); ++it) {
    if (it->first == handler) {
      // Only the first match goes, so a handler registered twice needs two calls. Returning at
      // once matters, since erase invalidates the iterator.
      event_handlers.erase(it);
      return kResultOk;
    }
  }
  return kInvalidArgument;
}

tresult BRINDLE_VST3_API TestRunLoop::registerTimer(linux_ui::ITimerHandler* handler,
                                                    linux_ui::TimerInterval ms) {
  // An interval of 0 is refused; any other is accepted but not stored.
  if (handler == nullptr || ms == 0) return kInvalidArgument;
  timers.push_back(handler);
  return kResultOk;
}

tresult BRINDLE_VST3_API TestRunLoop::unregisterTimer(linux_ui::ITimerHandler* handler) {
  auto it = std::find(timers.begin(), timers.end(), handler);
  if (it == timers.end()) return kInvalidArgument;
  timers.erase(it);
  return kResultOk;
}

tresult BRINDLE_VST3_API TestPlugFrame::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  // The run loop is a separate object, so the reference is counted on it and not on the frame.
  // Without one, the request falls through to Answer and ends in kNoInterface.
  if (run_loop_ != nullptr && linux_ui::IRunLoop::iid.Matches(iid)) {
    run_loop_->addRef();
    *obj = static_cast<linux_ui::IRunLoop*>(run_loop_);
    return kResultOk;
  }
  return Answer<IPlugFrame>(this, iid, obj);
}

tresult BRINDLE_VST3_API TestPlugFrame::resizeView(IPlugView*, ViewRect*) { return kResultOk; }

}  // namespace vst3test
