/*
 * Compares the editor's offscreen rendering, pixel by pixel, with a picture composed apart from it
 * out of the embedded background, the knob strip and the readout texts. ExpectedEditor composes
 * that picture from the plug's current parameter values, so a test first sets parameters, then
 * renders, then compares. Other tests pin the geometry and the redraw bookkeeping with written-out
 * numbers. The snapshot tests run the command-line tool as a separate process and compare the PNG
 * it writes with a render made here or with a committed picture.
 */
#include <fstream>
#include <iterator>

#include "EditorFixture.h"
#include "ReadPngFile.h"
#include "framework/graphics/KnobFrame.h"
#include "framework/graphics/TextRenderer.h"

namespace editor_test {
namespace {

// Indexed by control position, which is also the parameter index. The last knob, position 7, has
// no readout and so no entry.
constexpr const char* kDefaultReadouts[kKnobsWithReadout] = {
    "10.0 ms", "10.0 ms", "10.0 %", "10.0 ms", "100.0 %", "-30.0 dB", "2.0"};

// The right and bottom edges are exclusive, and the knob image is square, so the width serves as
// the height too. Position 7 gives columns 748 to 825 and rows 40 to 117.
plug::PixelRect ImageRectOf(int position) {
  const int left = kFirstKnobLeft + kKnobPitch * position;
  return {left, kKnobTop, left + kKnobWidth, kKnobTop + kKnobWidth};
}
// Begins at row 119 while the knob image ends before row 118, so row 118 belongs to neither
// rectangle.
plug::PixelRect TextRectOf(int position) {
  const int left = kFirstKnobLeft + kKnobPitch * position;
  return {left, 119, left + kKnobWidth, 139};
}

// What the editor should show: the background, each knob's frame for the
// parameter's value, and the readout texts, drawn independently of the editor.
plug::PixelBuffer ExpectedEditor(plug::IPlugBase& plug, const std::vector<std::string>& readouts) {
  // The background goes down first, since the knobs and texts are drawn over it.
  plug::PixelBuffer expected = DecodeResource(kBackgroundResourceId);
  const plug::PixelBuffer strip = DecodeResource(kKnobStripResourceId);
  plug::TextRenderer text;
  for (int i = 0; i < kKnobCount; ++i) {
    const int frame = plug::KnobFrameFor(plug.GetParameterNormalized(i), kKnobFrames);
    const plug::PixelRect image = ImageRectOf(i);
    // Frames count from 1 and are stacked downwards in the strip, 78 rows each: frame 7 is taken
    // from rows 468 up to, but not including, 546.
    expected.Blit(strip, {0, (frame - 1) * 78, 78, frame * 78}, image.left, image.top,
                  plug::BlendMode{}, image);
    // The caller must pass at least kKnobsWithReadout texts, as the index is not checked.
    if (i < kKnobsWithReadout)
      text.Draw(expected, ReadoutStyle(), readouts[static_cast<size_t>(i)], TextRectOf(i),
                expected.Bounds(), false);
  }
  return expected;
}

class EditorRender : public OpenedEditor {};

TEST_F(EditorRender, EmbeddedImagesAreTheCommittedFiles) {
  // Every image an editor layout names, under its id and name.
  std::vector<std::pair<int, std::string>> images = {{kKnobStripResourceId, kKnobStripResourceName}};
  // An image used by several controls is listed once for each of them, which only repeats its
  // checks. Controls without an image are skipped, because a std::string cannot be built from a
  // null name.
  for (const brindle_editor::EditorLayout* layout : brindle_editor::kEditorLayouts) {
    images.emplace_back(layout->background_id, layout->background_name);
    for (const brindle_editor::ControlPlacement& control : brindle_editor::ControlsOf(*layout))
      if (control.image_name != nullptr) images.emplace_back(control.image_id, control.image_name);
  }
  for (const auto& [id, name] : images) {
    const std::string file = brindle_editor::FileNameOf(name.c_str());
    std::ifstream in(std::string(BRINDLE_IMAGE_DIR) + "/" + file, std::ios::binary);
    // The stream buffer iterators read the raw bytes, whitespace included. A file that cannot be
    // opened yields no bytes and shows up in the size check.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const plug::EmbeddedResource* resource = BrindleModuleResources().Find(id);
    ASSERT_NE(resource, nullptr) << name;
    EXPECT_EQ(resource->name, name);
    // The sizes must agree before memcmp runs, or it could read past the end of the shorter one.
    ASSERT_EQ(resource->size, bytes.size()) << file;
    EXPECT_EQ(std::memcmp(resource->data, bytes.data(), bytes.size()), 0) << file;
  }
  const plug::PixelBuffer background = DecodeResource(kBackgroundResourceId);
  EXPECT_EQ(background.Width(), 849);
  EXPECT_EQ(background.Height(), 155);
  // Alpha is the top byte of a pixel, so a shift by 24 leaves 0xFF where the pixel is opaque.
  for (int y = 0; y < 155; ++y)
    for (int x = 0; x < 849; ++x) ASSERT_EQ(background.At(x, y) >> 24, 0xFFu) << "opaque";
  const plug::PixelBuffer strip = DecodeResource(kKnobStripResourceId);
  EXPECT_EQ(strip.Width(), 78);
  // 20 frames of 78 rows each.
  EXPECT_EQ(strip.Height(), 1560);
  EXPECT_EQ(strip.At(0, 0) >> 24, 0u) << "transparent around the knob";
  EXPECT_EQ(strip.At(39, 39) >> 24, 0xFFu) << "opaque knob body";
}

// The positions are written out as numbers here, so a change to the shared layout constants fails
// this test instead of moving the expectation along with it.
TEST_F(EditorRender, LayoutOfTheControls) {
  EXPECT_EQ(graphics->Width(), 849);
  EXPECT_EQ(graphics->Height(), 155);
  ASSERT_EQ(graphics->ControlCount(), 8);
  for (int i = 0; i < kKnobsWithReadout; ++i) {
    IKnobMultiControlText* knob = Readout(i);
    ASSERT_NE(knob, nullptr) << i;
    const int left = 27 + 103 * i;
    // The control's rectangle spans the knob image, the free row 118 and the readout. Its height
    // of 99 is what the drag tests divide mouse movement by.
    EXPECT_EQ(knob->Rect(), (plug::PixelRect{left, 40, left + 78, 139}));
    EXPECT_EQ(knob->ImageRect(), (plug::PixelRect{left, 40, left + 78, 118}));
    EXPECT_EQ(knob->TextRect(), (plug::PixelRect{left, 119, left + 78, 139}));
    EXPECT_FALSE(knob->ImageRect().Intersects(knob->TextRect()));
    EXPECT_EQ(knob->ParameterIndex(), i);
    EXPECT_EQ(knob->Gearing(), 4.0);
    EXPECT_EQ(knob->DragDirection(), plug::IKnobControl::kVertical);
    EXPECT_FALSE(knob->PromptDisabled());
  }
  plug::IControl* softness = graphics->ControlAt(7);
  EXPECT_EQ(dynamic_cast<IKnobMultiControlText*>(softness), nullptr);
  ASSERT_NE(dynamic_cast<plug::IKnobMultiControl*>(softness), nullptr);
  // 27 + 103 * 7 = 748. Without a readout the control ends with its image, at row 118.
  EXPECT_EQ(softness->Rect(), (plug::PixelRect{748, 40, 826, 118}));
  EXPECT_EQ(softness->ParameterIndex(), 7);
  EXPECT_EQ(849 - softness->Rect().right, 23);
}

TEST_F(EditorRender, DefaultsShowEveryKnobAndReadout) {
  for (int i = 0; i < kKnobsWithReadout; ++i) EXPECT_EQ(Readout(i)->ReadoutText(), kDefaultReadouts[i]);
  const plug::PixelBuffer& shown = graphics->RenderAll();
  const plug::PixelBuffer background = DecodeResource(kBackgroundResourceId);
  std::vector<std::string> readouts(kDefaultReadouts, kDefaultReadouts + kKnobsWithReadout);
  EXPECT_TRUE(SameImage(shown, ExpectedEditor(Plug(), readouts)));

  // Everything outside the knobs and readouts is the background as it is.
  auto covered = [](int x, int y) {
    // For the last knob only the image counts as covered, so the place where a readout would be
    // must show plain background.
    for (int i = 0; i < kKnobCount; ++i)
      if (ImageRectOf(i).Contains(x, y) || (i < kKnobsWithReadout && TextRectOf(i).Contains(x, y)))
        return true;
    return false;
  };
  // A knob image has 78 * 78 = 6084 pixels. Requiring more than 1000 of them to differ from the
  // background rules out a match in which neither picture holds a knob.
  for (int i = 0; i < kKnobCount; ++i)
    EXPECT_GT(DifferingPixels(shown, background, ImageRectOf(i)), 1000) << "knob " << i;
  for (int y = 0; y < 155; ++y)
    for (int x = 0; x < 849; ++x) {
      if (!covered(x, y)) {
        ASSERT_EQ(shown.At(x, y), background.At(x, y)) << x << "," << y;
      }
    }
}

TEST_F(EditorRender, ReadoutsInkRowsAndCentres) {
  const plug::PixelBuffer& shown = graphics->RenderAll();
  const plug::PixelBuffer background = DecodeResource(kBackgroundResourceId);
  for (int i = 0; i < kKnobCount; ++i) {
    const int left = 27 + 103 * i;
    // Rows 119 to 139 under the knob.
    int ink_left = 1 << 20, ink_right = -1, ink_top = 1 << 20, ink_bottom = -1;
    // Any pixel that differs from the background counts as ink. The bounds start inverted, so a
    // strip without ink leaves ink_right at -1.
    for (int y = 119; y < 139; ++y)
      for (int x = left; x < left + 78; ++x)
        if (shown.At(x, y) != background.At(x, y)) {
          ink_left = std::min(ink_left, x);
          // The right and bottom bounds are exclusive, which makes the later average the true
          // centre: ink in columns 60 to 71 gives (60 + 72) / 2 = 66, the middle of knob 0 at 27 +
          // 39.
          ink_right = std::max(ink_right, x + 1);
          ink_top = std::min(ink_top, y);
          ink_bottom = std::max(ink_bottom, y + 1);
        }
    if (i == 7) {
      EXPECT_EQ(ink_right, -1) << "Softness has no readout";
      continue;
    }
    ASSERT_GT(ink_right, 0) << "readout " << i;
    EXPECT_GE(ink_top, 119);
    EXPECT_LT(ink_top, 123) << "drawn from the top row, not centred vertically";
    EXPECT_LE(ink_bottom, 130) << "above the captions";
    EXPECT_NEAR((ink_left + ink_right) / 2.0, left + 39.0, 2.0) << "readout " << i;
  }
  // Wider texts take more room: "100.0 %" against "10.0 %".
  const plug::PixelRect ratio = TextRectOf(2), release_ratio = TextRectOf(4);
  EXPECT_GT(DifferingPixels(shown, background, release_ratio), DifferingPixels(shown, background, ratio));
}

TEST_F(EditorRender, EachKnobShowsTheFrameOfItsValue) {
  const plug::PixelBuffer& shown = graphics->RenderAll();
  const plug::PixelBuffer background = DecodeResource(kBackgroundResourceId);
  const plug::PixelBuffer strip = DecodeResource(kKnobStripResourceId);
  // Power's default 10 of 0..100 with shape 2 sits at sqrt(0.1): frame trunc(19 * 0.316 + 0.5) + 1 = 7.
  EXPECT_EQ(plug::KnobFrameFor(Normalized(0), 20), 7);
  for (int i = 0; i < kKnobCount; ++i) {
    const int frame = plug::KnobFrameFor(Normalized(i), 20);
    const plug::PixelRect image = ImageRectOf(i);
    // The shown knob must match the expected frame exactly and differ from the other 19. That also
    // proves the frames can be told apart, so a wrong frame cannot pass unnoticed.
    for (int candidate = 1; candidate <= 20; ++candidate) {
      // A fresh background for each candidate: drawn over the previous frame, the transparent
      // parts of the next one would let it show through.
      plug::PixelBuffer composed = background;
      composed.Blit(strip, {0, (candidate - 1) * 78, 78, candidate * 78}, image.left, image.top,
                    plug::BlendMode{}, image);
      const int differing = DifferingPixels(shown, composed, image);
      if (candidate == frame) {
        EXPECT_EQ(differing, 0) << "knob " << i << " frame " << candidate;
      } else {
        EXPECT_GT(differing, 0) << "knob " << i << " frame " << candidate;
      }
    }
  }
}

TEST_F(EditorRender, ExtremesAndPresetsRenderTheirValues) {
  // These values are normalized. Parameter 5 reads -50.0 dB at 0.25 and -30.0 dB at 0.75, so 1.0
  // gives -20.0 dB.
  Plug().SetParameterFromHost(0, 0.0);
  Plug().SetParameterFromHost(5, 1.0);
  Plug().SetParameterFromHost(6, 0.5);
  EXPECT_EQ(Readout(0)->ReadoutText(), "0.0 ms");
  EXPECT_EQ(Readout(5)->ReadoutText(), "-20.0 dB");
  // Slope shows no unit, and no trailing space.
  const plug::PlugParameter* slope = Plug().ParameterAt(6);
  // The parameter's own formatting supplies the expected text, so the value that 0.5 maps to need
  // not be known here.
  EXPECT_EQ(Readout(6)->ReadoutText(), slope->FormatParamValue(slope->CurrentValue()));
  EXPECT_NE(Readout(6)->ReadoutText().back(), ' ');
  const plug::PixelBuffer shown = graphics->RenderAll();
  // Only the three parameters set above need new texts; the others still stand at their defaults.
  std::vector<std::string> readouts(kDefaultReadouts, kDefaultReadouts + kKnobsWithReadout);
  readouts[0] = "0.0 ms";
  readouts[5] = "-20.0 dB";
  readouts[6] = Readout(6)->ReadoutText();
  EXPECT_TRUE(SameImage(shown, ExpectedEditor(Plug(), readouts)));

  // Preset 0 has to bring back the three knobs moved above. Preset 1 is then selected from that
  // state and must show the same readouts.
  for (int preset = 0; preset < 2; ++preset) {
    ASSERT_TRUE(Plug().SelectPreset(preset));
    for (int i = 0; i < kKnobsWithReadout; ++i) EXPECT_EQ(Readout(i)->ReadoutText(), kDefaultReadouts[i]);
    std::vector<std::string> defaults(kDefaultReadouts, kDefaultReadouts + kKnobsWithReadout);
    EXPECT_TRUE(SameImage(graphics->RenderAll(), ExpectedEditor(Plug(), defaults))) << preset;
  }
}

TEST_F(EditorRender, RedrawsOnlyWhatChanged) {
  // Held by value, so the redraws below cannot change the picture that the last comparison needs.
  const plug::PixelBuffer full = graphics->RenderAll();
  EXPECT_TRUE(graphics->RedrawDirty().HasNoArea()) << "nothing dirty after a full render";
  Plug().SetParameterFromHost(2, 0.9);
  EXPECT_TRUE(graphics->ControlAt(2)->IsDirty());
  EXPECT_FALSE(graphics->ControlAt(1)->IsDirty());
  // RedrawDirty answers the area it drew, here the whole control with its readout, and clears the
  // dirty mark.
  EXPECT_EQ(graphics->RedrawDirty(), graphics->ControlAt(2)->Rect());
  EXPECT_FALSE(graphics->ControlAt(2)->IsDirty());
  // Copied before RenderAll draws again, otherwise the full render could be compared with itself.
  const plug::PixelBuffer partly = graphics->Pixels();
  EXPECT_TRUE(SameImage(partly, graphics->RenderAll())) << "a partial redraw equals a full one";
  EXPECT_GT(DifferingPixels(full, partly, graphics->ControlAt(2)->Rect()), 0);
  // The same value again asks for nothing.
  Plug().SetParameterFromHost(2, 0.9);
  EXPECT_TRUE(graphics->RedrawDirty().HasNoArea());
}

TEST_F(EditorRender, SnapshotToolWritesTheOffscreenRender) {
  const std::string out = ::testing::TempDir() + "/editor-snapshot.png";
  // A parameter can be given by name or by index, and its value is the text a user would type.
  const std::string command =
      std::string(BRINDLE_SNAPSHOT_TOOL) + " " + out + " Threshold=-45 6=7.5 > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  plug::PixelBuffer written;
  ASSERT_TRUE(plug::DecodePng(bytes.data(), bytes.size(), &written));
  // The same texts go through the plug's own parsing here, so both renders start from equally
  // converted values.
  ASSERT_TRUE(Plug().SetParameterFromText(5, "-45"));
  ASSERT_TRUE(Plug().SetParameterFromText(6, "7.5"));
  EXPECT_TRUE(SameImage(written, graphics->RenderAll()));
  std::remove(out.c_str());
  // A parameter name that the plugin does not have must make the tool exit with an error.
  const std::string bad = std::string(BRINDLE_SNAPSHOT_TOOL) + " " + out + " Nothing=1 > /dev/null 2>&1";
  EXPECT_NE(std::system(bad.c_str()), 0);
}

// The tool gets no parameter assignments here, so the committed pictures show each plugin as it
// starts.
TEST(EditorSnapshot, CommittedPicturesAreWhatTheToolWrites) {
  const struct {
    const char* plugin;
    const char* picture;
  } pictures[] = {{"Brindle", "editor.png"},
                  {"Brindle Stereo", "editor-stereo.png"},
                  {"Brindle Shaper", "editor-shaper.png"},
                  {"Brindle Shaper Stereo", "editor-shaper-stereo.png"}};
  const std::string out = ::testing::TempDir() + "/editor-picture.png";
  for (const auto& p : pictures) {
    // The plugin name is quoted because some names contain a space, at which the shell would split
    // them.
    const std::string command = std::string(BRINDLE_SNAPSHOT_TOOL) + " --plugin \"" + p.plugin +
                                "\" " + out + " > /dev/null 2>&1";
    // The output path is the same for all the plugins. Going on after a failed run would compare
    // the picture left by the previous one.
    ASSERT_EQ(std::system(command.c_str()), 0) << p.plugin;
    const plug::PixelBuffer committed = ReadPngFile(std::string(BRINDLE_DOCS_DIR) + "/" + p.picture);
    // An empty image stops the test here, since two empty images would count as the same.
    ASSERT_GT(committed.Width(), 0) << p.picture;
    EXPECT_TRUE(SameImage(ReadPngFile(out), committed))
        << p.picture << ": write it again with brindle-editor-snapshot --plugin \"" << p.plugin << "\"";
  }
  std::remove(out.c_str());
}

TEST(EditorSnapshot, AnyPluginAtGivenValuesAsRenderedOffscreen) {
  const std::string out = ::testing::TempDir() + "/editor-shaper.png";
  // The lower-case name shows that plugins are found regardless of case. The quotes keep the
  // parameter name with a space in it as one argument.
  const std::string command = std::string(BRINDLE_SNAPSHOT_TOOL) + " --plugin \"brindle shaper\" " +
                              out + " Listen=Sustain \"Transient Gain=-6\" 0=50 > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  plug::HeadlessHost host(plug::CreatePlug(kBrindleShaperDescription));
  auto* graphics = dynamic_cast<plug::IGraphics*>(host.Plug().Editor());
  ASSERT_NE(graphics, nullptr);
  // Two indices are looked up from parameter ids, while the last parameter is set by index 0, as
  // on the command line.
  ASSERT_TRUE(host.Plug().SetParameterFromText(plug::ParameterIndexOfId(kBrindleShaperDescription, kListenId), "Sustain"));
  ASSERT_TRUE(host.Plug().SetParameterFromText(plug::ParameterIndexOfId(kBrindleShaperDescription, kTransientGainId), "-6"));
  ASSERT_TRUE(host.Plug().SetParameterFromText(0, "50"));
  EXPECT_TRUE(SameImage(ReadPngFile(out), graphics->RenderAll()));
  std::remove(out.c_str());
  for (const char* bad : {"--plugin Nothing", "--plugin", "--plugin \"Brindle Stereo\" OUT.png Listen=Mix"}) {
    const std::string failing = std::string(BRINDLE_SNAPSHOT_TOOL) + " " + bad + " > /dev/null 2>&1";
    EXPECT_NE(std::system(failing.c_str()), 0) << bad;
  }
}

}  // namespace
}  // namespace editor_test
