#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/vst3/Vst3Abi.h"

namespace vst3test {

// Host-side objects with an honest reference count: each counts addRef/release
// and reports the balance, so a test can check the effect gives back every
// reference it took. They live on the test's stack; a count reaching 0 frees nothing.
template <typename Interface>
class Counted : public Interface {
 public:
  vst3::uint32 BRINDLE_VST3_API addRef() override { return ++references_; }
  vst3::uint32 BRINDLE_VST3_API release() override { return --references_; }
  int References() const { return references_; }

 protected:
  int references_ = 1;  // the test's own
};

// A byte stream in memory. `limit` caps the bytes a read delivers in total
// (a stream that ends early); reads past the end report success with 0 bytes,
// as some hosts do.
class MemoryStream final : public Counted<vst3::IBStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult BRINDLE_VST3_API read(void* buffer, vst3::int32 numBytes,
                                      vst3::int32* numBytesRead) override;
  vst3::tresult BRINDLE_VST3_API write(void* buffer, vst3::int32 numBytes,
                                       vst3::int32* numBytesWritten) override;
  vst3::tresult BRINDLE_VST3_API seek(vst3::int64 pos, vst3::int32 mode,
                                      vst3::int64* result) override;
  vst3::tresult BRINDLE_VST3_API tell(vst3::int64* pos) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  void Rewind() { position_ = 0; }
  int64_t Position() const { return position_; }
  // Reads deliver at most this many bytes per call (1 makes every read short).
  void SetChunkSize(int32_t bytes) { chunk_ = bytes; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
  int32_t chunk_ = 0;
};

class TestHostApplication final : public Counted<vst3::IHostApplication> {
 public:
  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult BRINDLE_VST3_API getName(vst3::TChar* name) override;
  vst3::tresult BRINDLE_VST3_API createInstance(vst3::TUID cid, vst3::TUID iid,
                                                void** obj) override;
  int NameQueries() const { return name_queries_; }

 private:
  int name_queries_ = 0;
};

class RecordingComponentHandler final : public Counted<vst3::IComponentHandler> {
 public:
  struct Edit {
    char kind;  // 'b' begin, 'p' perform, 'e' end
    vst3::ParamID id;
    double value;
  };

  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult BRINDLE_VST3_API beginEdit(vst3::ParamID id) override;
  vst3::tresult BRINDLE_VST3_API performEdit(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult BRINDLE_VST3_API endEdit(vst3::ParamID id) override;
  vst3::tresult BRINDLE_VST3_API restartComponent(vst3::int32 flags) override;

  const std::vector<Edit>& Edits() const { return edits_; }

 private:
  std::vector<Edit> edits_;
};

// One parameter's points within a block.
class TestParamValueQueue final : public Counted<vst3::IParamValueQueue> {
 public:
  explicit TestParamValueQueue(vst3::ParamID id) : id_(id) {}
  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::ParamID BRINDLE_VST3_API getParameterId() override { return id_; }
  vst3::int32 BRINDLE_VST3_API getPointCount() override {
    return static_cast<vst3::int32>(points_.size());
  }
  vst3::tresult BRINDLE_VST3_API getPoint(vst3::int32 index, vst3::int32* sampleOffset,
                                          vst3::ParamValue* value) override;
  vst3::tresult BRINDLE_VST3_API addPoint(vst3::int32 sampleOffset, vst3::ParamValue value,
                                          vst3::int32* index) override;

 private:
  vst3::ParamID id_;
  std::vector<std::pair<int32_t, double>> points_;
};

class TestParameterChanges final : public Counted<vst3::IParameterChanges> {
 public:
  ~TestParameterChanges();
  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::int32 BRINDLE_VST3_API getParameterCount() override {
    return static_cast<vst3::int32>(queues_.size());
  }
  vst3::IParamValueQueue* BRINDLE_VST3_API getParameterData(vst3::int32 index) override;
  vst3::IParamValueQueue* BRINDLE_VST3_API addParameterData(const vst3::ParamID* id,
                                                            vst3::int32* index) override;

  // Test convenience: one point at `offset` for `id`.
  void Add(vst3::ParamID id, double value, int32_t offset = 0);
  // A queue the host reports but answers as null (hosts may do that).
  void AddNullQueue() { queues_.push_back(nullptr); }

 private:
  std::vector<TestParamValueQueue*> queues_;
};

// A run loop that records registrations, and a frame that offers it.
class TestRunLoop final : public Counted<vst3::linux_ui::IRunLoop> {
 public:
  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult BRINDLE_VST3_API registerEventHandler(vst3::linux_ui::IEventHandler* handler,
                                                      vst3::linux_ui::FileDescriptor fd) override;
  vst3::tresult BRINDLE_VST3_API unregisterEventHandler(
      vst3::linux_ui::IEventHandler* handler) override;
  vst3::tresult BRINDLE_VST3_API registerTimer(vst3::linux_ui::ITimerHandler* handler,
                                               vst3::linux_ui::TimerInterval ms) override;
  vst3::tresult BRINDLE_VST3_API unregisterTimer(vst3::linux_ui::ITimerHandler* handler) override;

  std::vector<vst3::linux_ui::ITimerHandler*> timers;
  std::vector<std::pair<vst3::linux_ui::IEventHandler*, int>> event_handlers;
};

class TestPlugFrame final : public Counted<vst3::IPlugFrame> {
 public:
  explicit TestPlugFrame(TestRunLoop* run_loop) : run_loop_(run_loop) {}
  vst3::tresult BRINDLE_VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult BRINDLE_VST3_API resizeView(vst3::IPlugView* view, vst3::ViewRect* size) override;

 private:
  TestRunLoop* run_loop_;
};

}  // namespace vst3test
