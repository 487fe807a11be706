// What drawing the editor costs on the user-interface thread: a full render (window
// open, expose), the redraw of one knob a host automates, and one frame of the live
// display while the effect plays and once it has stopped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "effect/BrindleDescription.h"
#include "framework/graphics/IGraphics.h"
#include "host/headless/HeadlessHost.h"

namespace {

struct Editor {
  Editor() : host(plug::CreatePlug(kBrindleDescription)), graphics(dynamic_cast<plug::IGraphics*>(host.Plug().Editor())) {}
  plug::HeadlessHost host;
  plug::IGraphics* graphics;
};

void BM_RenderWholeEditor(benchmark::State& state) {
  Editor editor;
  for (auto _ : state) benchmark::DoNotOptimize(editor.graphics->RenderAll().Data());
}
BENCHMARK(BM_RenderWholeEditor)->Unit(benchmark::kMicrosecond);

void BM_RedrawOneAutomatedKnob(benchmark::State& state) {
  Editor editor;
  editor.graphics->RenderAll();
  int step = 0;
  for (auto _ : state) {
    // Steps through 0/99 to 99/99 and then wraps, so each iteration sets a value different from
    // the one before and leaves the knob something to redraw.
    editor.host.Plug().SetParameterFromHost(5, (step++ % 100) / 99.0);
    benchmark::DoNotOptimize(editor.graphics->RedrawDirty());
  }
}
BENCHMARK(BM_RedrawOneAutomatedKnob)->Unit(benchmark::kMicrosecond);

void BM_DragMove(benchmark::State& state) {
  Editor editor;
  editor.graphics->RenderAll();
  editor.graphics->OnMouseDown(66, 79, {});
  int y = 79;
  for (auto _ : state) {
    // Moves up one pixel per iteration from 79 to 0, then jumps back to 79, so no two successive
    // drags carry the same position.
    y = y > 0 ? y - 1 : 79;
    editor.graphics->OnMouseDrag(66, y, {});
    benchmark::DoNotOptimize(editor.graphics->RedrawDirty());
  }
  editor.graphics->OnMouseUp(66, y, {});
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMicrosecond);

// The first plug-in shown offscreen, fed blocks of drum-like bursts over a tone as a
// host plays them, its frames on a clock of the stream's time.
struct PlayingEditor {
  static constexpr double kRate = 48000.0;
  static constexpr int kBlock = 256;
  PlayingEditor() {
    editor.host.SetSampleRate(kRate);
    editor.host.SetBlockSize(kBlock);
    editor.host.Plug().WaitForBackgroundWork();
    editor.graphics->SetShown(true);
    editor.graphics->RenderAll();
  }
  // One editor frame's worth (40 ms) of blocks.
  void PlayFrame(double level) {
    for (int b = 0; b < 8; ++b) {
      for (int k = 0; k < kBlock; ++k, ++played) {
        const long hit = played % 11025;
        const double burst = hit < 800 ? std::exp(-hit / 150.0) * std::sin(0.9 * played) : 0.0;
        in[static_cast<size_t>(k)] = level * (0.2 * std::sin(0.03 * played) + 0.7 * burst);
      }
      editor.host.Process(in.data(), transient.data(), sustain.data(), kBlock);
    }
  }
  plug::PixelRect Frame() {
    now += std::chrono::milliseconds(40);
    return editor.graphics->RenderFrame(now);
  }
  Editor editor;
  std::vector<double> in = std::vector<double>(kBlock), transient = in, sustain = in;
  long played = 0;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
};

// A frame while playing: the trace and the meters move, the knobs stay.
void BM_DisplayFrameWhilePlaying(benchmark::State& state) {
  PlayingEditor playing;
  for (int f = 0; f < 120; ++f) {
    playing.PlayFrame(1.0);
    playing.Frame();
  }
  for (auto _ : state) {
    state.PauseTiming();
    playing.PlayFrame(1.0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(playing.Frame());
  }
}
BENCHMARK(BM_DisplayFrameWhilePlaying)->Unit(benchmark::kMicrosecond);

// A frame once the effect has stopped and the display has emptied: nothing to draw.
void BM_DisplayFrameStopped(benchmark::State& state) {
  PlayingEditor playing;
  for (int f = 0; f < 50; ++f) {
    playing.PlayFrame(1.0);
    playing.Frame();
  }
  for (int f = 0; f < 150; ++f) playing.Frame();
  for (auto _ : state) benchmark::DoNotOptimize(playing.Frame());
}
BENCHMARK(BM_DisplayFrameStopped)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
