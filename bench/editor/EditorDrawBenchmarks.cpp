// What drawing the editor costs on the user-interface thread: a full render (window
// open, expose) and the redraw of one knob a host automates.
#include <benchmark/benchmark.h>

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
    y = y > 0 ? y - 1 : 79;
    editor.graphics->OnMouseDrag(66, y, {});
    benchmark::DoNotOptimize(editor.graphics->RedrawDirty());
  }
  editor.graphics->OnMouseUp(66, y, {});
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
