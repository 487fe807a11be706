// The audio thread allocates nothing, releases nothing, waits for nobody and makes
// no system call during steady-state processing through every module: plain
// blocks, blocks with automation, state loads, and blocks while a gain-table
// rebuild runs on its own thread; each
// with the plug-in's editor closed, and open with its live display drawing what
// the audio thread hands it, idled on this thread all the while.
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <tuple>
#include <thread>
#include <vector>

#include "effect/BrindleParameters.h"
#include "effect/editor/DisplayGeometry.h"
#include "effect/editor/LevelMetersControl.h"
#include "framework/graphics/IGraphics.h"
#include "host/headless/HeadlessHost.h"
#include "tests/audit/AudioThreadAudit.h"
#include "tests/editor/X11TestScreen.h"
#include "tests/torture/TortureSupport.h"

namespace torture {

namespace {

// A host's audio thread: runs one job at a time, armed for the audit.
class AudioThread {
 public:
  AudioThread() : thread_([this] { Loop(); }) {
    while (tid_.load() == 0) std::this_thread::yield();
  }
  pid_t Tid() const { return tid_.load(); }
  ~AudioThread() {
    Post(nullptr);
    thread_.join();
  }
  // Runs `job` armed on the audio thread and answers what it counted; the caller
  // runs `meanwhile` (when set) until the job is done.
  audit::Tally RunArmed(const std::function<void()>& job) {
    Post(&job);
    while (busy_.load(std::memory_order_acquire)) {
      if (meanwhile_) {
        meanwhile_();
      } else {
        std::this_thread::yield();
      }
    }
    return tally_;
  }
  void SetMeanwhile(std::function<void()> meanwhile) { meanwhile_ = std::move(meanwhile); }

 private:
  void Post(const std::function<void()>* job) {
    job_.store(job);
    if (job == nullptr) stop_.store(true);  // before the thread can see the post
    busy_.store(true, std::memory_order_release);
  }
  void Loop() {
    tid_.store(static_cast<pid_t>(syscall(SYS_gettid)));
    for (;;) {
      // Spins rather than waits on a condition: the waits would be counted.
      while (!busy_.load(std::memory_order_acquire)) {
      }
      if (stop_.load()) return;
      const std::function<void()>* job = job_.load();
      if (job == nullptr) return;
      audit::Arm();
      (*job)();
      tally_ = audit::Disarm();
      busy_.store(false, std::memory_order_release);
    }
  }

  std::atomic<const std::function<void()>*> job_{nullptr};
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::atomic<pid_t> tid_{0};
  audit::Tally tally_;
  std::function<void()> meanwhile_;
  std::thread thread_;
};

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Whether every thread but `busy` (the spinning audio thread, and any other thread
// known to spin) and the caller is asleep, i.e. no gain-table rebuild is computing.
bool OthersAsleep(pid_t busy, pid_t also_busy = 0) {
  const pid_t self = CurrentTid();
  bool asleep = true;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (tid == self || tid == busy || tid == also_busy) continue;
      const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
      if (FILE* f = std::fopen(path.c_str(), "r")) {
        char line[512] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        const char* close = std::strrchr(line, ')');
        if (n > 0 && close != nullptr && close[1] == ' ' && close[2] == 'R') asleep = false;
      }
    }
    closedir(dir);
  }
  return asleep;
}

// Waits until no rebuild computes (seen asleep a few times in a row); false after
// five seconds.
bool WaitForIdleRebuilds(pid_t audio_thread) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int quiet = 0; quiet < 5;) {
    if (std::chrono::steady_clock::now() > until) return false;
    quiet = OthersAsleep(audio_thread) ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

#define EXPECT_QUIET(tally, what)                                              \
  do {                                                                         \
    EXPECT_EQ((tally).allocations, 0) << what << ": allocations";              \
    EXPECT_EQ((tally).releases, 0) << what << ": releases";                    \
    EXPECT_EQ((tally).contended_locks, 0) << what << ": waits on held locks";  \
    EXPECT_EQ((tally).waits, 0) << what << ": blocking waits";                 \
    EXPECT_EQ((tally).system_calls, 0) << what << ": system calls";            \
  } while (0)

// A plug-in with its editor closed (false) or open (true).
using AuditCase = std::tuple<HostedPlugin, bool>;

class Audit : public ::testing::TestWithParam<AuditCase> {
 protected:
  void SetUp() override {
    const auto& [hosted, editor] = GetParam();
    effect = MakeEffect(hosted);
    effect->Setup(48000, 4096, true);
    // Warm-up outside the audit, with one block of the announced largest size.
    runner.Run(*effect, source, 4096, SampleFormat::kDouble, "warm-up");
    runner.Run(*effect, source, 4096, SampleFormat::kFloat, "warm-up");
    if (editor) OpenEditor();
  }
  void TearDown() override {
    audio.SetMeanwhile(nullptr);
    if (editor_open) effect->CloseEditor();
    effect.reset();
    if (parent != 0) screen->DestroyWindow(parent);
  }
  HostedPlugin Hosted() const { return std::get<0>(GetParam()); }
  // The editor in a window of the test screen, idled while the audio thread works.
  void OpenEditor() {
    std::string problem;
    bool missing = false;
    screen = editor_test::X11TestScreen::Shared(&problem, &missing);
    if (screen == nullptr && missing) GTEST_SKIP() << problem;
    ASSERT_NE(screen, nullptr) << problem;
    parent = screen->CreateParent();
    editor_open = effect->OpenEditor(static_cast<std::uintptr_t>(parent));
    ASSERT_TRUE(editor_open) << "the editor did not open";
    audio.SetMeanwhile([this] {
      effect->IdleEditor();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
  }
  // Blocks of random sizes up to `largest`.
  void Blocks(int count, int largest) {
    for (int b = 0; b < count; ++b) {
      const int frames = std::uniform_int_distribution<int>(1, largest)(random);
      // Every entry the module has: 64-bit, 32-bit, and (VST2) 32-bit accumulating.
      const int formats = Hosted().format == Interface::kVst2 ? 3 : 2;
      runner.Run(*effect, source, frames, static_cast<SampleFormat>(b % formats), "audit");
    }
  }

  std::mt19937 random{77};
  SignalSource source{78};
  BlockRunner runner;
  std::unique_ptr<HostedEffect> effect;
  AudioThread audio;
  editor_test::X11TestScreen* screen = nullptr;
  Window parent = 0;
  bool editor_open = false;
};

// The detector itself: a module's allocation, made on the armed thread, is seen
// (the module's operator new resolves to this executable's).
TEST_P(Audit, SeesAnAllocationMadeInsideTheModule) {
  const audit::Tally tally = audio.RunArmed([&] { effect->SaveState(); });
  EXPECT_GT(tally.allocations, 0);
  const audit::Tally own = audio.RunArmed([] {
    int* p = new int(3);
    asm volatile("" : : "g"(p) : "memory");  // kept: the pair may not be elided
    delete p;
  });
  EXPECT_EQ(own.allocations, 1);
  EXPECT_EQ(own.releases, 1);
}

// The detector of system calls: a semaphore post, a condition signal and a futex
// wake made on the armed thread are each seen.
TEST(AuditDetector, SeesTheWakeUpCallsMadeOnTheAudioThread) {
  AudioThread audio;
  sem_t semaphore;
  sem_init(&semaphore, 0, 0);
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
  int futex_word = 0;
  const audit::Tally tally = audio.RunArmed([&] {
    sem_post(&semaphore);
    pthread_cond_signal(&condition);
    pthread_cond_broadcast(&condition);
    syscall(SYS_futex, &futex_word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  });
  EXPECT_EQ(tally.system_calls, 4);
  pthread_cond_destroy(&condition);
  sem_destroy(&semaphore);
}

TEST_P(Audit, SteadyProcessingAllocatesNothingAndWaitsForNobody) {
  const audit::Tally tally = audio.RunArmed([&] { Blocks(400, 4096); });
  EXPECT_QUIET(tally, "steady blocks");
}

TEST_P(Audit, AutomationOfTheTimeAndThresholdParametersAllocatesNothing) {
  const audit::Tally tally = audio.RunArmed([&] {
    for (int b = 0; b < 300; ++b) {
      effect->Automate(b % 6, std::uniform_real_distribution<double>(0.0, 1.0)(random));
      Blocks(1, 1024);
    }
  });
  EXPECT_QUIET(tally, "automated blocks");
}

TEST_P(Audit, ProcessingWhileTheGainTableRebuildsAllocatesNothingAndWaitsForNobody) {
  int overlapped = 0;
  const pid_t main_thread = CurrentTid();  // yields while the audio thread works
  for (int round = 0; round < 6; ++round) {
    // The user-interface thread changes Slope, which starts a rebuild; then the
    // audio thread processes while it runs. A watcher looks for the rebuild
    // computing: a thread running that is neither the audio thread nor this one.
    const std::vector<uint8_t> changed = WithPlainValue(*effect, effect->SaveState(), kSlope, 1.5 + round);
    ASSERT_TRUE(effect->RestoreState(changed));
    std::atomic<bool> done{false};
    std::atomic<bool> saw_rebuild{false};
    std::thread watcher([&] {
      while (!done.load()) {
        if (!OthersAsleep(audio.Tid(), main_thread)) saw_rebuild.store(true);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    // The worker starts the rebuild at its next look at the flags (it polls): the
    // blocks go on until the watcher has seen it compute, or for long enough.
    const audit::Tally tally = audio.RunArmed([&] {
      for (int b = 0; b < 60 || (!saw_rebuild.load() && b < 20000); ++b) Blocks(1, 512);
    });
    done.store(true);
    watcher.join();
    EXPECT_QUIET(tally, "blocks during a rebuild");
    if (saw_rebuild.load()) ++overlapped;
    ASSERT_TRUE(WaitForIdleRebuilds(audio.Tid()));
  }
  // At least one round must really have overlapped a rebuild.
  EXPECT_GT(overlapped, 0);
}

// A host announces its largest block and then sends blocks of any size up to it;
// the first block of a new size must not be where storage gets made.
TEST_P(Audit, BlocksUpToTheAnnouncedLargestSizeAllocateNothingAfterASetup) {
  effect->Setup(44100, 8192, true);
  const audit::Tally tally = audio.RunArmed([&] {
    for (int frames : {64, 1, 512, 8192, 3000, 8192, 4096})
      runner.Run(*effect, source, frames, SampleFormat::kDouble, "growing blocks");
  });
  EXPECT_QUIET(tally, "blocks after a setup");
}

// Transport stop and start (VST2 processing off and on, VST3 deactivation and a
// new processing setup) restart the envelopes; the next block is an ordinary one.
TEST_P(Audit, TheFirstBlockAfterARestartAtTheSameRateAllocatesNothing) {
  effect->Setup(48000, 4096, true);
  const audit::Tally tally = audio.RunArmed([&] { Blocks(1, 4096); });
  EXPECT_QUIET(tally, "first block after a restart");
}

// A host loads the state it saved (a session reload, an undo) while processing:
// every parameter reaches the effect on the audio thread, none of them changed,
// so no rebuild is asked for and nobody is woken.
TEST_P(Audit, LoadingAnUnchangedStateWhileProcessingMakesNoSystemCall) {
  ASSERT_TRUE(WaitForIdleRebuilds(audio.Tid()));
  const std::vector<uint8_t> state = effect->SaveState();
  audit::Tally total;
  for (int round = 0; round < 10; ++round) {
    ASSERT_TRUE(effect->RestoreState(state));  // the host's thread
    const audit::Tally tally = audio.RunArmed([&] { Blocks(4, 512); });
    total.allocations += tally.allocations;
    total.releases += tally.releases;
    total.contended_locks += tally.contended_locks;
    total.waits += tally.waits;
    total.system_calls += tally.system_calls;
  }
  EXPECT_QUIET(total, "blocks after state loads");
}

// Automation of Slope and Softness arrives on the audio thread (VST3 always,
// VST2 as most hosts send it) and starts the gain-table rebuild from there: that
// only raises a flag the curve's rebuild thread polls.
TEST_P(Audit, AutomationOfSlopeAndSoftnessOnTheAudioThreadAllocatesNothing) {
  // From an idle gain table (the rebuild started at initialisation has ended),
  // so that the change has to start a new rebuild rather than restart one.
  ASSERT_TRUE(WaitForIdleRebuilds(audio.Tid()));
  const audit::Tally tally = audio.RunArmed([&] {
    for (int b = 0; b < 40; ++b) {
      effect->Automate(6 + b % 2, std::uniform_real_distribution<double>(0.0, 1.0)(random));
      Blocks(1, 256);
    }
  });
  EXPECT_QUIET(tally, "curve automation");
}

// Offline, as the host said before activating: each Slope or Softness change builds
// its table on the audio thread before the next block, into storage made at the
// activation, so nothing is allocated, waited for or woken.
TEST_P(Audit, OfflineAutomationOfSlopeAndSoftnessBuildsEachTableWithoutAllocating) {
  ASSERT_TRUE(effect->SetOffline(true));
  effect->Setup(48000, 4096, true);
  runner.Run(*effect, source, 256, SampleFormat::kDouble, "offline warm-up");
  const audit::Tally tally = audio.RunArmed([&] {
    for (int b = 0; b < 8; ++b) {
      effect->Automate(6 + b % 2, std::uniform_real_distribution<double>(0.0, 1.0)(random));
      Blocks(1, 256);
    }
  });
  EXPECT_QUIET(tally, "offline curve automation");
}

// Presets chosen while the audio thread runs, the way each format's hosts choose
// them: VST2 hosts by program change from their own thread; VST3 hosts by the
// Preset parameter, with a block and (as Ardour does) on the controller from
// their own thread; LV2 hosts by setting the control ports between blocks. The
// audio thread allocates nothing and waits for nobody. (CLAP has a test of its own.)
TEST_P(Audit, ChoosingPresetsWhileAudioRunsAllocatesNothingAndWaitsForNobody) {
  const Interface format = Hosted().format;
  if (format == Interface::kClap) GTEST_SKIP() << "CLAP's presets are audited with its preset discovery";
  const int presets = effect->PresetCount();
  ASSERT_GT(presets, 1);
  std::atomic<bool> done{false};
  std::atomic<long> chosen{0};
  std::thread host([&] {
    for (int p = 0; !done.load(); p = (p + 1) % presets) {
      if (format == Interface::kVst2) {
        effect->SelectPreset(p);
      } else if (format == Interface::kVst3) {
        static_cast<Vst3Effect&>(*effect).Instance().controller->setParamNormalized(
            testhost::kPresetParameter, (p + 0.5) / presets);
      } else {
        break;
      }
      chosen.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  // At least 120 blocks, and on until the host's thread (which a loaded machine may
  // start late) has chosen a few presets meanwhile.
  const bool host_chooses = format != Interface::kLv2;
  const audit::Tally tally = audio.RunArmed([&] {
    for (int b = 0; b < 120 || (host_chooses && chosen.load() < 8 && b < 100000); ++b) {
      if (format != Interface::kVst2 && b % 4 == 0) effect->SelectPreset((b / 4) % presets);
      Blocks(1, 512);
    }
  });
  done.store(true);
  host.join();
  EXPECT_QUIET(tally, "blocks while presets are chosen");
  if (host_chooses) {
    EXPECT_GE(chosen.load(), 8);
  }
}

// Every plug-in with its editor closed; and open where the format shows it from
// the processing instance (not LV2, whose UI hears only the host's port events).
std::vector<AuditCase> AuditCases() {
  std::vector<AuditCase> cases;
  for (const HostedPlugin& hosted : AllHostedPlugins()) {
    cases.emplace_back(hosted, false);
    if (hosted.plugin->has_editor && hosted.format != Interface::kLv2) cases.emplace_back(hosted, true);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, Audit, ::testing::ValuesIn(AuditCases()),
                         [](const auto& info) {
                           return HostedName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_EditorOpen" : "_EditorClosed");
                         });

// With the editor open, its display has what the audio thread processed: a tone
// played last lights the input meter.
class DisplayAudit : public Audit {};

TEST_P(DisplayAudit, TheOpenEditorsDisplayShowsWhatTheAudioThreadProcessed) {
  std::vector<std::vector<double>> in(static_cast<size_t>(effect->Inputs()), std::vector<double>(512));
  std::vector<std::vector<double>> out(static_cast<size_t>(effect->Outputs()), std::vector<double>(512));
  for (int k = 0; k < 512; ++k) in[0][static_cast<size_t>(k)] = 0.5 * std::sin(0.05 * k);
  std::vector<double*> ins, outs;
  for (auto& c : in) ins.push_back(c.data());
  for (auto& c : out) outs.push_back(c.data());
  const audit::Tally tally = audio.RunArmed([&] {
    Blocks(50, 1024);
    for (int b = 0; b < 8; ++b) effect->ProcessDouble(ins.data(), outs.data(), 512);
  });
  EXPECT_QUIET(tally, "blocks for the display");
  // Where the input meter's bar stands: in an editor of the same plug-in offscreen.
  plug::HeadlessHost offscreen(plug::CreatePlug(*Hosted().plugin));
  auto* graphics = dynamic_cast<plug::IGraphics*>(offscreen.Plug().Editor());
  ASSERT_NE(graphics, nullptr);
  auto* meters = dynamic_cast<LevelMetersControl*>(graphics->ControlAt(graphics->ControlCount() - 1));
  ASSERT_NE(meters, nullptr);
  const plug::PixelRect bar = meters->Bars()[0].rect;
  const std::vector<Window> windows = screen->Children(parent);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(editor_test::IdleUntil([&] { effect->IdleEditor(); }, [&] {
    const plug::PixelBuffer shot = screen->Screenshot(windows[0], graphics->Width(), graphics->Height());
    return shot.At(bar.left + 2, live_display::RowOf(-12.0, bar)) == live_display::colours::kInput;
  })) << "the input meter shows no -6 dB";
}

std::vector<AuditCase> EditorOpenCases() {
  std::vector<AuditCase> cases;
  for (const AuditCase& c : AuditCases())
    if (std::get<1>(c)) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, DisplayAudit, ::testing::ValuesIn(EditorOpenCases()),
                         [](const auto& info) { return HostedName(std::get<0>(info.param)); });

// A session at its busiest: the editor (where the plug-in has one) open and
// redrawing as fast as the interface thread idles, a host thread automating every
// parameter and saving and loading the state, and the audio thread running
// 64-frame blocks at 48 kHz. The audio thread never finds a lock held by another
// thread.
class BusySessionAudit : public editor_test::WithTestScreen<::testing::TestWithParam<HostedPlugin>> {
 protected:
  AudioThread audio;
};

TEST_P(BusySessionAudit, TheAudioThreadWaitsForNoLockWhileTheEditorAutomationAndStateRun) {
  constexpr int kBlocks = 20000;
  const Interface kind = GetParam().format;
  std::unique_ptr<HostedEffect> effect = MakeEffect(GetParam());
  effect->Setup(48000, 64, false);
  const Window parent = screen->CreateParent();

  std::atomic<bool> done{false};
  std::atomic<long> redraw_rounds{0};
  std::atomic<long> state_rounds{0};
  // The host's other thread: every parameter, then a state save and load.
  std::thread host([&] {
    std::mt19937 random(91);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    while (!done.load()) {
      for (int i = 0; i < effect->ParameterCount(); ++i) {
        if (kind == Interface::kVst2) {
          static_cast<Vst2Effect&>(*effect).Instance().SetParameter(i, static_cast<float>(value(random)));
        } else if (kind == Interface::kVst3) {
          static_cast<Vst3Effect&>(*effect).Instance().controller->setParamNormalized(
              static_cast<vst3::ParamID>(i), value(random));
        }
      }
      const std::vector<uint8_t> state = effect->SaveState();
      EXPECT_TRUE(effect->RestoreState(state));
      state_rounds.fetch_add(1);
    }
  });

  // The interface thread (this one): the editor open, idled without pause.
  const bool editor = effect->OpenEditor(static_cast<std::uintptr_t>(parent));
  if (GetParam().plugin->has_editor && kind != Interface::kLv2) {
    ASSERT_TRUE(editor) << "the editor did not open";
  }
  std::atomic<bool> audio_done{false};
  audit::Tally tally;
  std::thread audio_runner([&] {
    SignalSource source(92);
    BlockRunner runner;
    runner.Prepare(*effect);
    tally = audio.RunArmed([&] {
      // Paced at about 13 times real time (a block every 100 us; spinning, since a
      // sleep would count as a wait), so that the run spans some 50 editor frames.
      const auto start = std::chrono::steady_clock::now();
      for (int b = 0; b < kBlocks; ++b) {
        while (std::chrono::steady_clock::now() < start + b * std::chrono::microseconds(100)) {
        }
        runner.Run(*effect, source, 64, b % 2 == 0 ? SampleFormat::kFloat : SampleFormat::kDouble,
                   "busy session");
      }
    });
    audio_done.store(true);
  });
  while (!audio_done.load()) {
    if (editor) effect->IdleEditor();
    redraw_rounds.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  audio_runner.join();
  done.store(true);
  host.join();
  if (editor) effect->CloseEditor();
  screen->DestroyWindow(parent);

  EXPECT_EQ(tally.contended_locks, 0) << "the audio thread waited for a lock another thread held";
  EXPECT_GT(state_rounds.load(), 10);
  EXPECT_GT(redraw_rounds.load(), 100);
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, BusySessionAudit, ::testing::ValuesIn(AllHostedPlugins()),
                         [](const auto& info) { return HostedName(info.param); });

// The lock detector: a host call holding the framework lock (here a MIDI event
// the plug-in echoes back through the host while holding it) makes the audio
// thread wait, and that wait is seen.
std::atomic<bool> g_hold_in_callback{false};
std::atomic<bool> g_in_callback{false};

void HoldInsideHostCall(int32_t opcode) {
  if (opcode != 8 || !g_hold_in_callback.load()) return;  // host opcode 8: process events
  g_in_callback.store(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!audit::ContentionSeen() && std::chrono::steady_clock::now() < until) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(AuditDetector, SeesTheAudioThreadWaitForALockAnotherThreadHolds) {
  auto effect = MakeEffect(Interface::kVst2);
  effect->Setup(44100, 256, true);
  auto& vst2 = static_cast<Vst2Effect&>(*effect).Instance();
  testhost::Vst2HostHookSlot().store(&HoldInsideHostCall);
  g_hold_in_callback.store(true);
  std::thread ui([&] {
    vst2::MidiEvent note{};
    note.type = vst2::kMidiEventType;
    note.byte_size = sizeof note;
    note.midi_data[0] = 0x90;
    note.midi_data[1] = 60;
    note.midi_data[2] = 100;
    vst2::Events list{};
    list.num_events = 1;
    list.events[0] = reinterpret_cast<vst2::Event*>(&note);
    vst2.Call(vst2::op::kProcessEvents, 0, 0, &list);
  });
  while (!g_in_callback.load()) std::this_thread::yield();
  AudioThread audio;
  SignalSource source(5);
  BlockRunner runner;
  const audit::Tally tally =
      audio.RunArmed([&] { runner.Run(*effect, source, 256, SampleFormat::kDouble, "held"); });
  ui.join();
  g_hold_in_callback.store(false);
  testhost::Vst2HostHookSlot().store(nullptr);
  EXPECT_GE(tally.contended_locks, 1);
}

}  // namespace
}  // namespace torture
