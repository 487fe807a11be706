// The live display of every plug-in's editor, driven frame by frame on a clock of
// the test's own: a burst after silence shows in the trace and the meters at the
// first frame after it was processed; when processing stops nothing old stays on
// show, and an idle display redraws nothing; closing and reopening the editor
// leaves the display working; the threshold follows its parameter; and only the
// display is redrawn while it moves, the knob area staying what it always was.
#include <chrono>
#include <cmath>
#include <vector>

#include "EditorFixture.h"
#include "effect/BrindleDescription.h"
#include "effect/BrindleParameters.h"
#include "effect/DisplayFeed.h"
#include "effect/editor/DisplayGeometry.h"
#include "effect/editor/LevelMetersControl.h"
#include "effect/editor/TraceControl.h"
#include "framework/plug/ModuleContents.h"
#include "tests/hosts/HostedEffect.h"

namespace editor_test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kBurst = 0.5;  // -6 dB

class LiveDisplay : public ::testing::TestWithParam<const plug::PluginDescription*> {
 protected:
  LiveDisplay() : host(plug::CreatePlug(*GetParam())) {
    host.SetSampleRate(kRate);
    host.SetBlockSize(kBlock);
    graphics = dynamic_cast<plug::IGraphics*>(host.Plug().Editor());
  }
  void SetUp() override {
    ASSERT_NE(graphics, nullptr);
    const int count = graphics->ControlCount();
    trace = dynamic_cast<TraceControl*>(graphics->ControlAt(count - 2));
    meters = dynamic_cast<LevelMetersControl*>(graphics->ControlAt(count - 1));
    ASSERT_NE(trace, nullptr);
    ASSERT_NE(meters, nullptr);
    display_model = &trace->Model();
    host.Plug().WaitForBackgroundWork();
    graphics->SetShown(true);
    graphics->RenderAll();
  }
  plug::IPlugBase& Plug() { return host.Plug(); }
  const plug::PluginDescription& Plugin() const { return *GetParam(); }

  // `seconds` of blocks, the first channel a tone at `level` (0: silence), with an
  // editor frame every 40 ms of the stream's time as a playing host gives.
  void Play(double seconds, double level) {
    const int blocks = static_cast<int>(std::lround(seconds * kRate / kBlock));
    for (int b = 0; b < blocks; ++b) {
      Process(level);
      if (now >= next_frame) Frame(now);
    }
  }
  void Process(double level) {
    std::vector<std::vector<double>> in(static_cast<size_t>(Plug().InputChannelCount()), std::vector<double>(kBlock));
    std::vector<std::vector<double>> out(static_cast<size_t>(Plug().OutputChannelCount()), std::vector<double>(kBlock));
    for (int k = 0; k < kBlock; ++k) in[0][static_cast<size_t>(k)] = level * std::sin(0.05 * (played + k));
    std::vector<double*> ins, outs;
    for (auto& c : in) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
    host.Process(ins.data(), outs.data(), kBlock);
    played += kBlock;
    now = start + std::chrono::microseconds(static_cast<long long>(played * 1e6 / kRate));
  }
  // One editor frame at `at`; the clock moves on to it.
  plug::PixelRect Frame(Clock::time_point at) {
    now = std::max(now, at);
    next_frame = at + milliseconds(40);
    return graphics->RenderFrame(at);
  }
  // After the last block, `ms` later, with frames at the frame rate in between;
  // answers what those frames drew.
  plug::PixelRect WaitWithoutBlocks(int ms) {
    const Clock::time_point until = now + milliseconds(ms);
    plug::PixelRect drawn;
    for (Clock::time_point t = next_frame; t <= until; t += milliseconds(40)) drawn = drawn.Union(Frame(t));
    return drawn;
  }

  const LevelMetersControl::Bar& BarOf(MeteredPart part, int channel) {
    for (const auto& bar : meters->Bars())
      if (bar.part == part && bar.channel == channel) return bar;
    ADD_FAILURE() << "no bar";
    return meters->Bars()[0];
  }
  // The level a bar shows, in dB, read back from its top row.
  double ShownDecibels(MeteredPart part, int channel) {
    const auto& bar = BarOf(part, channel);
    const int top = meters->TopRowOf(bar);
    if (top >= bar.rect.bottom) return -INFINITY;
    const double range = live_display::kTopDecibels - live_display::kBottomDecibels;
    return live_display::kTopDecibels - (top - bar.rect.top) * range / (bar.rect.Height() - 1);
  }
  // Whether a bar's pixels show it up to the row of `decibels`.
  bool BarLitAt(MeteredPart part, int channel, double decibels) {
    const auto& bar = BarOf(part, channel);
    const int row = live_display::RowOf(decibels, bar.rect);
    return graphics->Pixels().At(bar.rect.left + 1, row + 1) != live_display::colours::kPlot;
  }
  int FilledColumns() {
    int filled = 0;
    for (int x = 0; x < model().ColumnCount(); ++x) filled += model().ColumnAt(x).filled;
    return filled;
  }
  const DisplayModel& model() { return *display_model; }
  // The newest columns with data: the trace's right end.
  const DisplayModel::Column& Newest() { return model().ColumnAt(model().ColumnCount() - 1); }

  plug::HeadlessHost host;
  plug::IGraphics* graphics = nullptr;
  TraceControl* trace = nullptr;
  LevelMetersControl* meters = nullptr;
  const DisplayModel* display_model = nullptr;
  const Clock::time_point start = Clock::time_point{} + std::chrono::hours(2);
  Clock::time_point now = start;
  Clock::time_point next_frame = start;
  long long played = 0;
};

TEST_P(LiveDisplay, ABurstAfterSilenceShowsInTheTraceAndTheMetersAtTheNextFrame) {
  Play(1.0, 0.0);
  for (const auto& bar : meters->Bars()) EXPECT_EQ(meters->TopRowOf(bar), bar.rect.bottom) << "silence";
  // The burst, processed after the last frame; nothing shows until the next.
  Frame(now);
  Process(kBurst);
  Process(kBurst);
  EXPECT_EQ(ShownDecibels(MeteredPart::kInput, 0), -INFINITY);
  const plug::PixelRect drawn = Frame(now + milliseconds(1));
  EXPECT_NEAR(ShownDecibels(MeteredPart::kInput, 0), 20 * std::log10(kBurst), 0.6);
  EXPECT_GT(ShownDecibels(MeteredPart::kTransient, 0), live_display::kBottomDecibels) << "the onset is transient";
  EXPECT_TRUE(BarLitAt(MeteredPart::kInput, 0, -8.0)) << "the pixels show it too";
  EXPECT_FALSE(BarLitAt(MeteredPart::kInput, 0, -3.0));
  if (Plugin().inputs[0].channels.size() == 2) {
    EXPECT_EQ(ShownDecibels(MeteredPart::kInput, 1), -INFINITY) << "the other channel stayed silent";
  }
  // The trace's newest columns hold the burst, drawn in their pixels.
  const plug::PixelRect plot = trace->Plot();
  bool lit = false;
  for (int x = plot.right - 8; x < plot.right; ++x)
    lit |= graphics->Pixels().At(x, live_display::RowOf(-12.0, plot)) != live_display::colours::kPlot;
  EXPECT_TRUE(lit);
  EXPECT_TRUE(drawn.Intersects(plot));
  EXPECT_EQ(model().Dropped(), 0u);
}

TEST_P(LiveDisplay, WhenProcessingStopsTheMetersFallAndTheTraceEmptiesThenNothingIsRedrawn) {
  Play(0.5, kBurst);
  Frame(now);
  const double shown = ShownDecibels(MeteredPart::kInput, 0);
  ASSERT_NEAR(shown, 20 * std::log10(kBurst), 0.6);
  const int filled = FilledColumns();
  EXPECT_GT(filled, 0);
  // Half a second without blocks: 10 dB lower, and the trace has moved on.
  WaitWithoutBlocks(500);
  EXPECT_NEAR(ShownDecibels(MeteredPart::kInput, 0), shown - 10.0, 1.0);
  EXPECT_TRUE(model().Stalled());
  EXPECT_FALSE(Newest().filled) << "the newest time has no blocks";
  // After the trace's span nothing is left.
  WaitWithoutBlocks(static_cast<int>(live_display::kTraceSeconds * 1000) + 200);
  EXPECT_EQ(FilledColumns(), 0);
  for (const auto& bar : meters->Bars()) EXPECT_EQ(meters->TopRowOf(bar), bar.rect.bottom);
  // An empty display standing still costs no drawing.
  EXPECT_TRUE(WaitWithoutBlocks(400).HasNoArea());
  // Processing again: the display takes up the stream at once.
  Process(kBurst);
  Frame(now + milliseconds(1));
  EXPECT_TRUE(Newest().filled);
  EXPECT_FALSE(model().Stalled());
}

// A host that stops its transport often goes on processing silence: nothing to
// see changes, so nothing is drawn.
TEST_P(LiveDisplay, ProcessingSilenceRedrawsNothing) {
  Play(0.3, 0.0);
  plug::PixelRect drawn;
  for (int f = 0; f < 25; ++f) {
    for (int b = 0; b < 7; ++b) Process(0.0);
    drawn = drawn.Union(Frame(now));
  }
  EXPECT_TRUE(drawn.HasNoArea());
  EXPECT_FALSE(model().Stalled()) << "the blocks keep coming";
  Process(kBurst);
  EXPECT_FALSE(Frame(now + milliseconds(1)).HasNoArea());
}

TEST_P(LiveDisplay, WithTheEditorClosedAndNoHostReadingMetersTheBlocksAreNotMeasured) {
  DisplayFeed& feed = dynamic_cast<FeedsDisplay&>(Plug()).Feed();
  Play(0.3, kBurst);
  EXPECT_TRUE(feed.Wanted());
  graphics->SetShown(false);  // the host closed the window
  EXPECT_FALSE(feed.Wanted());
  const std::uint64_t published = feed.Ring().Published();
  Play(0.3, kBurst);
  EXPECT_EQ(feed.Ring().Published(), published);
  graphics->SetShown(true);
  EXPECT_TRUE(feed.Wanted());
}

TEST_P(LiveDisplay, ReopenedTheDisplayStartsAfreshAndWorksAndTheHostsMetersNeverStop) {
  // A host reading the meters (LV2's output ports) after every block.
  std::vector<double> values(static_cast<size_t>(Plugin().meters.size()));
  const auto read_meters = [&] {
    ASSERT_TRUE(Plug().ReadMetersFromHost(values.data(), static_cast<int>(values.size())));
  };
  read_meters();
  Play(0.3, kBurst);
  Frame(now);
  EXPECT_GT(FilledColumns(), 0);
  graphics->SetShown(false);
  // Blocks while closed: the host's meters see them, the display must not show them later as new.
  Play(0.5, kBurst);
  read_meters();
  EXPECT_NEAR(values[0], 20 * std::log10(kBurst), 0.6);
  graphics->SetShown(true);
  Frame(now);
  EXPECT_EQ(FilledColumns(), 0) << "what happened while closed is not shown as new";
  for (const auto& bar : meters->Bars()) EXPECT_EQ(meters->TopRowOf(bar), bar.rect.bottom);
  Process(kBurst);
  Frame(now + milliseconds(1));
  EXPECT_NEAR(ShownDecibels(MeteredPart::kInput, 0), 20 * std::log10(kBurst), 0.6);
  EXPECT_TRUE(Newest().filled);
  read_meters();
  EXPECT_NEAR(values[0], 20 * std::log10(kBurst), 0.6);
}

TEST_P(LiveDisplay, TheThresholdLineFollowsItsParameter) {
  const int threshold = plug::ParameterIndexOfId(Plugin(), brindle_parameters::kThreshold.id);
  const plug::PixelRect plot = trace->Plot();
  for (const double db : {-45.0, -22.5, -60.0}) {
    ASSERT_TRUE(Plug().SetParameterPlain(threshold, db));
    EXPECT_TRUE(Frame(now + milliseconds(1)).Intersects(plot));
    EXPECT_DOUBLE_EQ(trace->ThresholdDecibels(), db);
    const int row = live_display::RowOf(db, plot);
    // The dashes: white on the row, at the dash's start.
    EXPECT_EQ(graphics->Pixels().At(plot.left, row), live_display::colours::kThreshold) << db;
    EXPECT_EQ(graphics->Pixels().At(plot.left, row - 2), live_display::colours::kPlot) << db;
  }
}

TEST_P(LiveDisplay, WhilePlayingOnlyTheDisplayIsRedrawnAndTheKnobAreaStaysAsItWas) {
  const brindle_editor::EditorLayout* layout = brindle_editor::LayoutFor(Plugin());
  ASSERT_NE(layout, nullptr);
  const plug::PixelBuffer before = Cropped(graphics->RenderAll(), layout->width, layout->height);
  const plug::PixelRect knobs{0, 0, layout->width, layout->height};
  Play(0.2, kBurst);
  for (int f = 0; f < 5; ++f) {
    Process(kBurst);
    const plug::PixelRect drawn = Frame(now + milliseconds(1));
    EXPECT_FALSE(drawn.Intersects(knobs)) << f;
    for (const plug::PixelRect& region : graphics->DirtyRegions())
      EXPECT_TRUE(region == trace->Rect() || region == meters->Rect()) << f;
  }
  // A knob moved meanwhile is redrawn apart, by its own rectangle.
  Plug().SetParameterFromHost(0, 0.8);
  Process(kBurst);
  Frame(now + milliseconds(1));
  EXPECT_EQ(graphics->DirtyRegions().size(), 3u);
  Plug().SetParameterFromHost(0, Plug().ParameterAt(0)->DefaultNormalized());
  Frame(now + milliseconds(2));
  EXPECT_TRUE(SameImage(Cropped(graphics->Pixels(), layout->width, layout->height), before));
  EXPECT_TRUE(SameImage(Cropped(graphics->RenderAll(), layout->width, layout->height), before));
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, LiveDisplay,
                         ::testing::ValuesIn(plug::ModulePlugins().begin(), plug::ModulePlugins().end()),
                         [](const auto& info) { return torture::PluginCaseName(*info.param); });

}  // namespace
}  // namespace editor_test
