#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/BrindleDescription.h"
#include "effect/editor/BrindleEditorLayout.h"
#include "effect/editor/BrindleResources.h"
#include "effect/editor/IKnobMultiControlText.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PngCodec.h"
#include "host/headless/HeadlessHost.h"

namespace editor_test {

using Edit = plug::HeadlessHost::Edit;

// The effect opened by the headless host, with its editor.
class OpenedEditor : public ::testing::Test {
 protected:
  OpenedEditor() : host(plug::CreatePlug(kBrindleDescription)) {
    graphics = dynamic_cast<plug::IGraphics*>(host.Plug().Editor());
  }
  void SetUp() override {
    ASSERT_NE(graphics, nullptr);
    host.ClearEdits();
  }

  plug::IPlugBase& Plug() { return host.Plug(); }
  double Normalized(int index) { return Plug().GetParameterNormalized(index); }
  double Plain(int index) { return Plug().ParameterAt(index)->CurrentValue(); }
  // Null for a control without a readout, such as the last knob.
  IKnobMultiControlText* Readout(int position) {
    return dynamic_cast<IKnobMultiControlText*>(graphics->ControlAt(position));
  }
  // Centre of the knob image of the control at `position`.
  static int KnobCentreX(int position) { return kFirstKnobLeft + kKnobPitch * position + 39; }
  static constexpr int kKnobCentreY = kKnobTop + 39;

  plug::HeadlessHost host;
  plug::IGraphics* graphics = nullptr;
};

// The readouts' style, as the editors' description gives it.
inline plug::TextStyle ReadoutStyle() {
  return plug::TextStyle("Verdana", 10, plug::ArgbColor{255, 255, 255, 255}, plug::TextStyle::kBold,
                         plug::TextStyle::kAlignCentre);
}

// An unknown id gives back a default-constructed image.
inline plug::PixelBuffer DecodeResource(int id) {
  const plug::EmbeddedResource* resource = BrindleModuleResources().Find(id);
  plug::PixelBuffer image;
  if (resource != nullptr) plug::DecodePng(resource->data, resource->size, &image);
  return image;
}

// The top-left `width` x `height` of `image`: an editor's knob area, without the
// live display under it.
inline plug::PixelBuffer Cropped(const plug::PixelBuffer& image, int width, int height) {
  plug::PixelBuffer part(width, height);
  part.Blit(image, {0, 0, width, height}, 0, 0, plug::BlendMode{}, part.Bounds());
  return part;
}

// The pixels that differ between two images inside `area`.
inline int DifferingPixels(const plug::PixelBuffer& a, const plug::PixelBuffer& b,
                           const plug::PixelRect& area) {
  int count = 0;
  // Right and bottom are exclusive. Nothing is clipped here, so `area` must lie inside both
  // images.
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += a.At(x, y) != b.At(x, y);
  return count;
}

// The sizes are compared first, because the count reads b over the bounds of a.
inline ::testing::AssertionResult SameImage(const plug::PixelBuffer& a, const plug::PixelBuffer& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return ::testing::AssertionFailure() << "sizes differ";
  const int differing = DifferingPixels(a, b, a.Bounds());
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ";
}

}  // namespace editor_test
