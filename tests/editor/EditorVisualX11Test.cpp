// The editor in parents of the visuals hosts really give: GTK 3 and Qt 5 hosts
// (jalv, Audacity, MusE) embed it in a GL-capable TrueColor window that is not the
// screen's default visual, or in a 32-bit ARGB one, each with its colormap; other
// servers have 30-bit or 16-bit screens, with other masks. In each the editor
// opens as a child of the parent, in the parent's visual, and shows the
// offscreen render pixel for pixel as that visual holds it (the nearest step of
// each component), opaque where the visual has alpha. A parent whose visual is
// not TrueColor gets a TrueColor child all the same.

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/BrindleDescription.h"
#include "tests/editor/X11Fixture.h"

namespace editor_test {
namespace {

struct VisualCase {
  const char* name;
  int screen_depth;  // of the test's server
  // The parent's visual: class, depth, masks (0: any) and whether it is to be
  // another visual than the screen's default one.
  int parent_class;
  int parent_depth;
  uint32_t parent_red, parent_green, parent_blue;
  bool not_the_default;
  // The editor's window: the parent's visual where that is TrueColor, else one of this layout.
  int depth;
  uint32_t red, green, blue;
};

void PrintTo(const VisualCase& c, std::ostream* out) { *out << c.name; }

constexpr uint32_t kR8 = 0xFF0000, kG8 = 0xFF00, kB8 = 0xFF;

const VisualCase kCases[] = {
    {"AnotherTrueColorOf24Bits", 24, TrueColor, 24, kR8, kG8, kB8, true, 24, kR8, kG8, kB8},
    {"Argb32", 24, TrueColor, 32, kR8, kG8, kB8, false, 32, kR8, kG8, kB8},
    {"TenBitsRgb", 30, TrueColor, 30, 0x3FF00000, 0xFFC00, 0x3FF, false, 30, 0x3FF00000, 0xFFC00,
     0x3FF},
    {"TenBitsBgr", 30, TrueColor, 30, 0x3FF, 0xFFC00, 0x3FF00000, false, 30, 0x3FF, 0xFFC00,
     0x3FF00000},
    {"Rgb565", 16, TrueColor, 16, 0xF800, 0x7E0, 0x1F, false, 16, 0xF800, 0x7E0, 0x1F},
    {"DirectColorParent", 24, DirectColor, 24, kR8, kG8, kB8, false, 24, kR8, kG8, kB8},
    {"PseudoColorScreen", 8, PseudoColor, 8, 0, 0, 0, false, 8, 0x07, 0x38, 0xC0},
};

// One component as a mask keeps it: the nearest step, read back as 0..255.
uint32_t Held(uint32_t value, uint32_t mask) {
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint32_t steps = mask >> shift;
  const uint32_t step = (value * steps * 2 + 255) / 510;
  return (step * 255 + steps / 2) / steps;
}

// The render as a visual of these masks shows it.
plug::PixelBuffer AsHeldBy(const plug::PixelBuffer& render, const VisualCase& c) {
  plug::PixelBuffer held = render;
  for (int y = 0; y < held.Height(); ++y)
    for (int x = 0; x < held.Width(); ++x) {
      const uint32_t p = render.At(x, y);
      held.At(x, y) = 0xFF000000u | Held((p >> 16) & 0xFF, c.red) << 16 |
                      Held((p >> 8) & 0xFF, c.green) << 8 | Held(p & 0xFF, c.blue);
    }
  return held;
}

class EditorInParentVisual : public OnX11, public ::testing::WithParamInterface<VisualCase> {
 protected:
  EditorInParentVisual() { screen_depth = GetParam().screen_depth; }
  void SetUp() override {
    OnX11::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const VisualCase& c = GetParam();
    std::vector<XVisualInfo> visuals = screen->Visuals(c.parent_class, c.parent_depth, c.parent_red,
                                                       c.parent_green, c.parent_blue);
    if (c.not_the_default && !visuals.empty() &&
        visuals.front().visual ==
            DefaultVisual(screen->Display(), DefaultScreen(screen->Display())))
      visuals.erase(visuals.begin());
    ASSERT_FALSE(visuals.empty()) << "Xvfb offers no such visual";
    parent_visual = visuals.front();
    parent = screen->CreateParent(0, 0, X11TestScreen::kParentWidth, X11TestScreen::kParentHeight,
                                  &parent_visual);
    host = std::make_unique<plug::HeadlessHost>(plug::CreatePlug(kBrindleDescription));
    graphics = dynamic_cast<plug::IGraphics*>(host->Plug().Editor());
    ASSERT_NE(graphics, nullptr);
  }
  void TearDown() override {
    if (graphics) graphics->CloseWindow();
    if (parent) screen->DestroyWindow(parent);
  }

  XVisualInfo parent_visual{};
  Window parent = 0;
  std::unique_ptr<plug::HeadlessHost> host;
  plug::IGraphics* graphics = nullptr;
};

TEST_P(EditorInParentVisual, OpensAsAChildInTheVisualAndShowsTheOffscreenRender) {
  const VisualCase& c = GetParam();
  ASSERT_TRUE(graphics->OpenWindow(AsParent(parent)));
  const Window window = EditorWindowIn(parent);
  ASSERT_NE(window, 0u) << "the editor is not a child of the parent";
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(screen->Display(), window, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_EQ(attributes.visual->c_class, TrueColor);
  if (c.parent_class == TrueColor) {
    EXPECT_EQ(attributes.visual, parent_visual.visual);
  }
  EXPECT_EQ(attributes.depth, c.depth);
  EXPECT_EQ(attributes.visual->red_mask, c.red);
  EXPECT_EQ(attributes.visual->green_mask, c.green);
  EXPECT_EQ(attributes.visual->blue_mask, c.blue);
  auto idle = [&] { graphics->Idle(); };
  EXPECT_TRUE(Shows(window, AsHeldBy(OffscreenRender(), c), idle));

  // A redraw of a few controls converts only their region, in place.
  host->Plug().SetParameterFromHost(5, 1.0);
  host->Plug().SetParameterFromHost(0, 0.0);
  EXPECT_TRUE(Shows(window,
                    AsHeldBy(OffscreenRender([](plug::IPlugBase& p) {
                               p.SetParameterFromHost(5, 1.0);
                               p.SetParameterFromHost(0, 0.0);
                             }),
                             c),
                    idle));

  // The bits of the depth that no mask covers are alpha: opaque everywhere.
  const uint64_t depth_bits = (uint64_t{1} << c.depth) - 1;
  const unsigned long alpha =
      static_cast<unsigned long>(depth_bits & ~uint64_t{c.red | c.green | c.blue});
  if (alpha != 0) {
    int transparent = 0;
    for (unsigned long p : screen->RawPixels(window, graphics->Width(), graphics->Height()))
      transparent += (p & alpha) != alpha;
    EXPECT_EQ(transparent, 0) << "pixels not opaque";
  }
  graphics->CloseWindow();
  EXPECT_TRUE(screen->Children(parent).empty());
}

INSTANTIATE_TEST_SUITE_P(Visuals, EditorInParentVisual, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editor_test
