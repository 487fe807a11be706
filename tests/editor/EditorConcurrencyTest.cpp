// Host automation arrives on the host's threads while the user-interface thread
// draws and handles the mouse: the editor's state is only touched on the
// user-interface thread (changes from other threads wait for its next redraw),
// so the two never race. Nor do the audio thread's block summaries and the live
// display that draws them, shown and hidden meanwhile.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "EditorFixture.h"

namespace editor_test {
namespace {

class EditorConcurrency : public OpenedEditor {};

TEST_F(EditorConcurrency, AutomationWhileDrawingAndDragging) {
  std::atomic<bool> stop{false};
  std::thread automation([&] {
    int step = 0;
    while (!stop.load()) {
      const double value = (step++ % 100) / 99.0;
      for (int i = 0; i < kKnobCount; ++i) Plug().SetParameterFromHost(i, value);
    }
  });
  for (int round = 0; round < 60; ++round) {
    graphics->RedrawDirty();
    const int x = KnobCentreX(round % kKnobCount);
    graphics->OnMouseDown(x, kKnobCentreY, {});
    graphics->OnMouseDrag(x, kKnobCentreY - 5, {});
    graphics->OnMouseUp(x, kKnobCentreY - 5, {});
    graphics->OnMouseWheel(x, kKnobCentreY, {}, 1.0);
    if (round % 10 == 0) graphics->RenderAll();
  }
  stop = true;
  automation.join();
  // At rest, after its next redraw, the editor shows what the parameters hold.
  graphics->RedrawDirty();
  for (int i = 0; i < kKnobCount; ++i)
    EXPECT_NEAR(graphics->ControlAt(i)->Value(), Normalized(i), 1e-12) << i;
}

TEST_F(EditorConcurrency, BlocksProcessedWhileTheDisplayDrawsShowsAndHides) {
  // Processing on, as a host's audio thread runs it, with every block measured.
  host.SetSampleRate(48000.0);
  host.SetBlockSize(64);
  Plug().ActivateFromHost(true);
  graphics->SetShown(true);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::thread audio([&] {
    std::vector<float> in(64), transient(64), sustain(64);
    float* ins[] = {in.data()};
    float* outs[] = {transient.data(), sustain.data()};
    for (long n = 0; !stop.load(); ++n) {
      for (int k = 0; k < 64; ++k)
        in[static_cast<size_t>(k)] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(n * 64 + k)));
      Plug().ProcessFloat(ins, outs, 64, false);
      blocks.fetch_add(1);
    }
  });
  auto now = std::chrono::steady_clock::now();
  for (int round = 0; round < 200; ++round) {
    now += std::chrono::milliseconds(40);
    graphics->RenderFrame(now);
    if (round % 50 == 25) graphics->SetShown(false);
    if (round % 50 == 30) graphics->SetShown(true);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop = true;
  audio.join();
  Plug().ActivateFromHost(false);
  EXPECT_GT(blocks.load(), 200);
}

}  // namespace
}  // namespace editor_test
