// What an open editor costs a host in CPU time, measured as a host runs it: the
// VST2 module given (any build's, so that two builds can be measured alike) in a
// window of an X server of its own (Xvfb), an audio thread processing 256-frame
// blocks at 48 kHz in real time (sleeping to each block's deadline), and the
// interface thread calling the editor's idle 60 times a second, as hosts do.
// Four phases: editor closed and playing; open and playing; open with the
// transport stopped (the host processing silence); open with processing stopped.
// For each, the CPU time of the interface thread, the audio thread and the X
// server, as a share of one core.
//
//   editor_cpu_session [MODULE.so] [SECONDS_PER_PHASE]
//
// Not a timed test: run by hand (docs in the commit that brought it).
#include <X11/Xlib.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/XvfbServer.h"
#include "tests/hosts/vst2/Vst2TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// utime + stime of a process, in seconds.
double ProcessSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::vector<std::string> fields;
  size_t at = close + 2;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    fields.push_back(text.substr(at, space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  // Fields after the name start at "state" (3rd): utime is the 14th, stime the 15th.
  if (fields.size() < 13) return 0.0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

enum class Audio { kPlaying, kSilence, kStopped };

}  // namespace

int main(int argc, char** argv) {
  const std::string module_path = argc > 1 ? argv[1] : BRINDLE_VST2_MODULE;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  editor_test::XvfbServer server;
  if (!server.Running()) {
    std::fprintf(stderr, "no X server: %s\n", server.Problem().c_str());
    return 1;
  }
  Display* display = XOpenDisplay(server.Display().c_str());
  if (display == nullptr) return 1;
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1000, 460, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  vst2test::Vst2Module module(module_path);
  if (!module.Loaded()) {
    std::fprintf(stderr, "cannot load %s: %s\n", module_path.c_str(), module.Error().c_str());
    return 1;
  }
  vst2test::Vst2Instance instance(module.Entry());
  constexpr int kBlock = 256;
  constexpr double kRate = 48000.0;
  instance.Start(static_cast<float>(kRate), kBlock);

  std::atomic<Audio> audio{Audio::kPlaying};
  std::atomic<bool> done{false};
  std::atomic<clockid_t> audio_clock{};
  std::atomic<bool> audio_ready{false};
  std::thread audio_thread([&] {
    clockid_t clock;
    pthread_getcpuclockid(pthread_self(), &clock);
    audio_clock.store(clock);
    audio_ready.store(true);
    std::vector<float> in(kBlock), out0(kBlock), out1(kBlock);
    float* ins[] = {in.data()};
    float* outs[] = {out0.data(), out1.data()};
    long played = 0;
    auto deadline = Clock::now();
    while (!done.load()) {
      deadline += std::chrono::microseconds(static_cast<long>(kBlock * 1e6 / kRate));
      const Audio now = audio.load();
      if (now != Audio::kStopped) {
        for (int k = 0; k < kBlock; ++k, ++played) {
          // Drum-like hits four times a second over a pad.
          const long hit = played % 12000;
          const double burst = hit < 900 ? std::exp(-hit / 160.0) * std::sin(0.7 * played) : 0.0;
          in[static_cast<size_t>(k)] =
              now == Audio::kPlaying ? static_cast<float>(0.15 * std::sin(0.02 * played) + 0.6 * burst) : 0.0f;
        }
        instance.Record()->process_replacing(instance.Record(), ins, outs, kBlock);
      }
      std::this_thread::sleep_until(deadline);
    }
  });
  while (!audio_ready.load()) std::this_thread::yield();

  clockid_t ui_clock;
  pthread_getcpuclockid(pthread_self(), &ui_clock);
  bool open = false;
  const auto phase = [&](const char* name, bool editor, Audio mode) {
    if (editor && !open) {
      open = instance.Dispatch(vst2::op::kEditOpen, 0, 0, reinterpret_cast<void*>(parent)) == 1;
      if (!open) std::fprintf(stderr, "the editor did not open\n");
    } else if (!editor && open) {
      instance.Dispatch(vst2::op::kEditClose);
      open = false;
    }
    audio.store(mode);
    // Time to settle (the display fills, or its last four seconds roll out), then the measure.
    const auto idle_until = [&](Clock::time_point until) {
      for (auto next = Clock::now(); next < until; next += std::chrono::microseconds(16667)) {
        if (open) instance.Dispatch(vst2::op::kEditIdle);
        std::this_thread::sleep_until(next);
      }
    };
    idle_until(Clock::now() + std::chrono::seconds(5));
    const double ui0 = ThreadSeconds(ui_clock), audio0 = ThreadSeconds(audio_clock.load());
    const double x0 = ProcessSeconds(server.Pid());
    const auto start = Clock::now();
    idle_until(start + std::chrono::microseconds(static_cast<long>(seconds * 1e6)));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-34s interface %6.2f %%   audio %6.2f %%   X server %6.2f %%\n", name,
                100.0 * (ThreadSeconds(ui_clock) - ui0) / wall,
                100.0 * (ThreadSeconds(audio_clock.load()) - audio0) / wall,
                100.0 * (ProcessSeconds(server.Pid()) - x0) / wall);
    std::fflush(stdout);
  };
  std::printf("%s, %.0f s per phase\n", module_path.c_str(), seconds);
  phase("editor closed, playing", false, Audio::kPlaying);
  phase("editor open, playing", true, Audio::kPlaying);
  phase("editor open, processing silence", true, Audio::kSilence);
  phase("editor open, processing stopped", true, Audio::kStopped);
  phase("editor closed, processing stopped", false, Audio::kStopped);
  done.store(true);
  audio_thread.join();
  if (open) instance.Dispatch(vst2::op::kEditClose);
  instance.Close();
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  return 0;
}
