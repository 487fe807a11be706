/*
 * Checks the tick spacing, the XML escaping and the text that RenderSvgPlot returns. The fixture
 * renders one plot from three made-up signals before each of its tests, which then search that
 * text and count pieces of it without parsing it. Peak, length and labels are known beforehand
 * from how the signals are built.
 */
#include "tools/brindle-split/SvgPlot.h"

#include <gtest/gtest.h>

#include <vector>

namespace split {
namespace {

// Resumes one character after the start of each match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The spacing is the length divided by the tick count, rounded up to the next step: 1.0 / 12 is
// about 0.083 and gives 0.1, while 6.0 / 12 is already the step 0.5. A length of zero gives 1.
TEST(TimeTickSpacing, PicksOneTwoOrFiveTimesAPowerOfTen) {
  EXPECT_DOUBLE_EQ(TimeTickSpacing(6.0, 12), 0.5);
  EXPECT_DOUBLE_EQ(TimeTickSpacing(600.0, 12), 50.0);
  EXPECT_DOUBLE_EQ(TimeTickSpacing(1.0, 12), 0.1);
  EXPECT_DOUBLE_EQ(TimeTickSpacing(24.0, 12), 2.0);
  EXPECT_NEAR(TimeTickSpacing(0.01, 12), 0.001, 1e-15);
  EXPECT_DOUBLE_EQ(TimeTickSpacing(0.0, 12), 1.0);
}

TEST(EscapeXml, EscapesSpecialCharactersAndDropsControls) {
  // XML 1.0 does not allow the character 0x01 even as an escape, so it has to vanish.
  EXPECT_EQ(EscapeXml("a<b>&\"c'\x01"), "a&lt;b&gt;&amp;&quot;c&apos;");
}

class SvgPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Six seconds at 1 kHz: a burst in the transient, a steady square wave in the sustain.
    const int rate = 1000;
    std::vector<double> input(6 * rate), transient(6 * rate), sustain(6 * rate);
    for (size_t i = 0; i < input.size(); ++i) {
      sustain[i] = (i % 20 < 10) ? 0.3 : -0.3;
      // The burst covers both halves of the square wave, so the input reaches 0.9 at the top but
      // never goes below -0.3.
      transient[i] = (i >= 2000 && i < 2050) ? 0.6 : 0.0;
      input[i] = sustain[i] + transient[i];
    }
    input_.Add(input.data(), static_cast<int64_t>(input.size()), 1);
    transient_.Add(transient.data(), static_cast<int64_t>(transient.size()), 1);
    sustain_.Add(sustain.data(), static_cast<int64_t>(sustain.size()), 1);
    // The summaries are passed by pointer and must be filled before this call. The angle brackets
    // in the title are there for the escaping test.
    svg_ = RenderSvgPlot("take <1>.wav", {{"input", "#555555", &input_},
                                          {"transient (output 0)", "#d62728", &transient_},
                                          {"sustain (output 1)", "#1f77b4", &sustain_}},
                         rate);
  }
  WaveformSummary input_, transient_, sustain_;
  std::string svg_;
};

TEST_F(SvgPlotTest, IsAnSvgDocumentWithOneBandPerSignal) {
  EXPECT_EQ(svg_.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg_.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(svg_.find("</svg>\n"), std::string::npos);
  EXPECT_EQ(Count(svg_, "<path "), 3u);
  EXPECT_EQ(Count(svg_, "<g"), Count(svg_, "</g>"));
  // A bad division would leave these words among the coordinates. The search covers labels too, so
  // a signal named "info" would fail it.
  EXPECT_EQ(svg_.find("nan"), std::string::npos);
  EXPECT_EQ(svg_.find("inf"), std::string::npos);
}

TEST_F(SvgPlotTest, HasALegendATitleAndATimeAxisInSeconds) {
  EXPECT_NE(svg_.find("take &lt;1&gt;.wav"), std::string::npos);
  EXPECT_EQ(svg_.find("take <1>"), std::string::npos);
  for (const char* label : {">input<", ">transient (output 0)<", ">sustain (output 1)<"}) {
    EXPECT_EQ(Count(svg_, label), 2u) << label;  // lane label and legend entry
  }
  EXPECT_NE(svg_.find(">time (s)<"), std::string::npos);
  // Ticks every half second from 0 to 6.
  for (const char* tick : {">0.0<", ">0.5<", ">3.0<", ">6.0<"}) {
    EXPECT_NE(svg_.find(tick), std::string::npos) << tick;
  }
  EXPECT_EQ(svg_.find(">6.5<"), std::string::npos);
}

TEST_F(SvgPlotTest, BandsUseTheCommonPeakScale) {
  // The input peaks at 0.9 (0.3 + 0.6); the scale labels say so.
  EXPECT_NE(svg_.find(">+0.9<"), std::string::npos);
  // No sample is this low; the label follows from a scale that is symmetric about zero.
  EXPECT_NE(svg_.find(">-0.9<"), std::string::npos);
}

TEST(SvgPlot, EmptySignalsStillGiveADocument) {
  WaveformSummary empty;
  const std::string svg = RenderSvgPlot("empty", {{"input", "#000000", &empty}}, 44100);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_EQ(Count(svg, "<path "), 0u);
}

}  // namespace
}  // namespace split
