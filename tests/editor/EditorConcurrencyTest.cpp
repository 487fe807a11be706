// Host automation arrives on the host's threads while the user-interface thread
// draws and handles the mouse: the editor's state is only touched on the
// user-interface thread (changes from other threads wait for its next redraw),
// so the two never race.
#include <atomic>
#include <thread>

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

}  // namespace
}  // namespace editor_test
