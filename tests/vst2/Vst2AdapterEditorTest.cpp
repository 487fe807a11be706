// The adapter around a plug-in core of our own making, for what the module's
// effect cannot show through the binary interface alone: an attached editor
// (ops 13, 14, 15, 19 and the editor flag), edits reported to the host (host
// ops 43, 0, 44), and the exception barrier at every entry.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/plug/IPlugBase.h"
#include "framework/plug/PlugEditor.h"
#include "host/vst2/IPlugVST.h"
#include "host/vst2/Vst2Abi.h"

namespace {

// Shared between a test and the FakeEditor it can't otherwise reach. Since both hold it by
// shared_ptr, the counts can still be read once closing the effect has ended the editor.
struct EditorLog {
  int opens = 0;
  int closes = 0;
  int idles = 0;
  void* parent = nullptr;
  bool open = false;
  bool refuse_open = false;
};

class FakeEditor : public plug::PlugEditor {
 public:
  explicit FakeEditor(std::shared_ptr<EditorLog> log) : log_(std::move(log)) {}
  int Width() const override { return 849; }
  int Height() const override { return 155; }
  void SetParameterFromPlug(int, double) override {}
  // The attempt is counted before the refusal, and a refused open leaves `parent` and `open` as
  // they were.
  bool OpenWindow(void* parent) override {
    ++log_->opens;
    if (log_->refuse_open) return false;
    log_->parent = parent;
    log_->open = true;
    return true;
  }
  // Counts every call, even on a closed window, so a redundant close passed on by the adapter
  // would show in `closes`.
  void CloseWindow() override {
    ++log_->closes;
    log_->open = false;
  }
  bool IsWindowOpen() const override { return log_->open; }
  void Idle() override { ++log_->idles; }

 private:
  std::shared_ptr<EditorLog> log_;
};

// Both ranges run from 0 to 1, so a test can expect the number the editor sets to reach the host
// unchanged.
constexpr plug::ParameterDescription kParameters[] = {{0, "gain", "Gain", "", 0.0, 1.0, 0.5, 0.01},
                                                     {1, "mix", "Mix", "%", 0.0, 1.0, 0.0, 0.01}};
constexpr plug::PresetDescription kPresets[] = {{"Only", {}}};
constexpr plug::ChannelDescription kIn[] = {{"In", "in"}};
constexpr plug::ChannelDescription kOut[] = {{"Out 1", "out_1"}, {"Out 2", "out_2"}};
constexpr plug::BusDescription kInputs[] = {{"Input", kIn, plug::BusRole::kMain}};
constexpr plug::BusDescription kOutputs[] = {{"Output", kOut, plug::BusRole::kMain}};
const plug::PluginDescription kDescription = {
    "Fake", "", "Tester", "", "", "", 0x00010000, plug::FourCharCode('f', 'a', 'k', 'e'),
    plug::FourCharCode('T', 'e', 's', 't'), plug::FormatIdentity{{0, 0, 0, 0}, "", "", "", {}},
    kInputs, kOutputs, kParameters, kPresets, plug::StateLayout::kParameterBlock, 0, false, false,
    false, false};

// Kept outside the plug-in, so a test can switch a failure on and off after the core has moved
// into the adapter.
struct Faults {
  bool process_throws = false;
  bool reset_throws = false;
};

class FakePlug : public plug::IPlugBase {
 public:
  FakePlug(std::shared_ptr<EditorLog> log, std::shared_ptr<Faults> faults)
      : IPlugBase(kDescription), faults_(std::move(faults)) {
    // A null log means no editor is attached at all; Make(false) relies on this.
    if (log) AttachEditor(std::make_unique<FakeEditor>(std::move(log)));
  }
  void Reset() override {
    if (faults_->reset_throws) throw std::runtime_error("reset");
  }
  // Throws before writing any sample, so a failed block leaves the buffers it was handed
  // untouched. The two gains differ so that swapped outputs would show: an input of 1 gives 0.25
  // and 0.75.
  void ProcessBlock(double** inputs, double** outputs, int frames) override {
    if (faults_->process_throws) throw std::runtime_error("process");
    for (int i = 0; i < frames; ++i) {
      outputs[0][i] = 0.25 * inputs[0][i];
      outputs[1][i] = 0.75 * inputs[0][i];
    }
  }

 private:
  std::shared_ptr<Faults> faults_;
};

struct Call {
  vst2::EffectRecord* effect;
  int32_t opcode;
  int32_t index;
  float opt;
};
// Global because the host callback is a plain function with no context pointer of its own. Make()
// empties it for each adapter.
std::vector<Call> g_calls;

// Answers 0 to every opcode and also records what the adapter asks while it is being built, which
// is why tests that count calls clear the list again after Make().
intptr_t RecordingHost(vst2::EffectRecord* effect, int32_t opcode, int32_t index, intptr_t,
                       void*, float opt) {
  g_calls.push_back({effect, opcode, index, opt});
  return 0;
}

class Vst2Adapter : public ::testing::Test {
 protected:
  // Overwrites `record` without closing the effect it pointed to, so a test that calls this twice
  // must dispatch kClose in between. The log exists even without an editor; only the core is then
  // given null.
  void Make(bool with_editor) {
    g_calls.clear();
    log = std::make_shared<EditorLog>();
    faults = std::make_shared<Faults>();
    auto* adapter = new plug::IPlugVST(
        std::make_unique<FakePlug>(with_editor ? log : nullptr, faults), &RecordingHost);
    // Borrowed from the adapter, so it must not be used after kClose.
    core = &adapter->Plug();
    record = adapter->Record();
  }
  // kClose ends the effect, so a test that dispatches it itself must set `record` to null, or it
  // would be closed a second time here.
  void TearDown() override {
    if (record != nullptr) Dispatch(vst2::op::kClose);
  }
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) {
    return record->dispatcher(record, opcode, index, value, ptr, opt);
  }

  std::shared_ptr<EditorLog> log;
  std::shared_ptr<Faults> faults;
  plug::IPlugBase* core = nullptr;
  vst2::EffectRecord* record = nullptr;
};

// The two expected values differ only in bit 0, the editor flag: 0x1019 with an editor, 0x1018
// without.
TEST_F(Vst2Adapter, EditorFlagOnlyWithAnEditor) {
  Make(true);
  EXPECT_EQ(record->flags, 0x1019);
  Dispatch(vst2::op::kClose);
  record = nullptr;
  Make(false);
  EXPECT_EQ(record->flags, 0x1018);
}

TEST_F(Vst2Adapter, EditorRectangleIsTheEditorsSizeAndStaysValid) {
  Make(true);
  vst2::Rect* rect = nullptr;
  ASSERT_EQ(Dispatch(vst2::op::kEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 155);
  EXPECT_EQ(rect->right, 849);
  vst2::Rect* again = nullptr;
  Dispatch(vst2::op::kEditGetRect, 0, 0, &again);
  // The host gets a pointer to a rectangle the adapter keeps, so asking again must give the same
  // address.
  EXPECT_EQ(again, rect);
}

TEST_F(Vst2Adapter, EditorOpensInTheParentIdlesAndCloses) {
  Make(true);
  // Never dereferenced: FakeEditor only stores the handle for comparison.
  void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(0x3a00007));
  EXPECT_EQ(Dispatch(vst2::op::kEditIdle), 0);
  EXPECT_EQ(log->idles, 0) << "no idle while closed";
  EXPECT_EQ(Dispatch(vst2::op::kEditOpen, 0, 0, nullptr), 0) << "no parent window";
  EXPECT_EQ(log->opens, 0);
  ASSERT_EQ(Dispatch(vst2::op::kEditOpen, 0, 0, parent), 1);
  EXPECT_EQ(log->parent, parent);
  Dispatch(vst2::op::kEditIdle);
  Dispatch(vst2::op::kEditIdle);
  EXPECT_EQ(log->idles, 2);
  // A second open follows the new parent.
  void* other = reinterpret_cast<void*>(static_cast<uintptr_t>(0x3a00009));
  ASSERT_EQ(Dispatch(vst2::op::kEditOpen, 0, 0, other), 1);
  // The window in the old parent was closed before the new one opened.
  EXPECT_EQ(log->closes, 1);
  EXPECT_EQ(log->parent, other);
  EXPECT_EQ(Dispatch(vst2::op::kEditClose), 1);
  EXPECT_FALSE(log->open);
  EXPECT_EQ(Dispatch(vst2::op::kEditClose), 1);
  // One close came from the reopening and one from the first kEditClose; the second kEditClose
  // still answers 1 but never reaches the editor.
  EXPECT_EQ(log->closes, 2) << "closing a closed editor does nothing";
}

TEST_F(Vst2Adapter, EditorThatFailsToOpenAnswersZero) {
  Make(true);
  log->refuse_open = true;
  EXPECT_EQ(Dispatch(vst2::op::kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{5})), 0);
}

TEST_F(Vst2Adapter, CloseWithTheWindowOpenClosesItFirst) {
  Make(true);
  ASSERT_EQ(Dispatch(vst2::op::kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{5})), 1);
  Dispatch(vst2::op::kClose);
  record = nullptr;
  EXPECT_EQ(log->closes, 1);
}

TEST_F(Vst2Adapter, WithoutAnEditorTheEditorOpcodesAnswerZero) {
  Make(false);
  vst2::Rect* rect = nullptr;
  EXPECT_EQ(Dispatch(vst2::op::kEditGetRect, 0, 0, &rect), 0);
  // Still the initial null, so the refused call wrote nothing through the pointer.
  EXPECT_EQ(rect, nullptr);
  EXPECT_EQ(Dispatch(vst2::op::kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{5})), 0);
  EXPECT_EQ(Dispatch(vst2::op::kEditClose), 0);
  EXPECT_EQ(Dispatch(vst2::op::kEditIdle), 0);
}

TEST_F(Vst2Adapter, EditorEditsAreReportedAsBeginAutomateEnd) {
  Make(true);
  g_calls.clear();
  core->SetParameterFromEditor(1, 0.625);
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0].opcode, 43);
  EXPECT_EQ(g_calls[1].opcode, 0);
  // 0.625 is exact in single precision, so plain equality holds after the conversion from double.
  EXPECT_EQ(g_calls[1].opt, 0.625f);
  EXPECT_EQ(g_calls[2].opcode, 44);
  for (const Call& call : g_calls) {
    EXPECT_EQ(call.index, 1);
    EXPECT_EQ(call.effect, record);
  }
  EXPECT_FLOAT_EQ(record->get_parameter(record, 1), 0.625f);
}

// Inside an explicit begin and end, each value is reported as a bare automate call, whereas a lone
// SetParameterFromEditor brings its own 43 and 44.
TEST_F(Vst2Adapter, AKnobDragIsOneGestureForTheHost) {
  Make(true);
  g_calls.clear();
  core->BeginEditFromEditor(0);
  core->SetParameterFromEditor(0, 0.2);
  core->SetParameterFromEditor(0, 0.3);
  core->EndEditFromEditor(0);
  ASSERT_EQ(g_calls.size(), 4u);
  const int32_t opcodes[] = {43, 0, 0, 44};
  // The first and last entries only fill the places of the begin and end calls and are not
  // compared.
  const float values[] = {0.0f, 0.2f, 0.3f, 0.0f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_calls[i].opcode, opcodes[i]) << i;
    EXPECT_EQ(g_calls[i].index, 0);
    if (opcodes[i] == 0) {
      EXPECT_FLOAT_EQ(g_calls[i].opt, values[i]);
    }
  }
}

TEST_F(Vst2Adapter, NoExceptionLeavesAnEntry) {
  Make(true);
  faults->reset_throws = true;
  EXPECT_EQ(Dispatch(vst2::op::kSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
  EXPECT_EQ(Dispatch(vst2::op::kSetBlockSize, 0, 64), 0);
  EXPECT_EQ(Dispatch(vst2::op::kMainsChanged, 0, 0), 0);
  faults->reset_throws = false;

  faults->process_throws = true;
  float in[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  float out0[8], out1[8];
  // A marker that neither silence nor the plug-in's gains would produce from an input of 1.
  for (int i = 0; i < 8; ++i) out0[i] = out1[i] = 9.0f;
  float* ins[] = {in};
  float* outs[] = {out0, out1};
  record->process_replacing(record, ins, outs, 8);
  for (int i = 0; i < 8; ++i) {
    // After a failed block the output may be silenced or left alone; a mixture of the two passes
    // too.
    EXPECT_TRUE(out0[i] == 0.0f || out0[i] == 9.0f);
  }
  // For this entry and the double one, the test only requires that the exception does not escape;
  // their outputs are not checked.
  record->process(record, ins, outs, 8);
  double win[8] = {};
  double wout0[8], wout1[8];
  double* wins[] = {win};
  double* wouts[] = {wout0, wout1};
  record->process_double_replacing(record, wins, wouts, 8);
  faults->process_throws = false;

  // One failure must not disable the effect: with the fault cleared, the same buffers get the
  // normal gains.
  record->process_replacing(record, ins, outs, 8);
  EXPECT_FLOAT_EQ(out0[0], 0.25f);
  EXPECT_FLOAT_EQ(out1[0], 0.75f);
}

}  // namespace
