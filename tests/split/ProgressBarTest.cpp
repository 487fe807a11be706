/*
 * Checks the text of the progress display, from the clock up to the drawn line. The formatting
 * functions are pure and compared as strings; the ProgressBar itself draws into a temporary file
 * that is read back.
 */
#include "tools/brindle-split/ProgressBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace split {
namespace {

// Seconds are cut, not rounded, so 59.9 stays 0:59. 3725 s is 1 h, 2 min and 5 s, and negative
// times count as zero.
TEST(FormatClock, MinutesAndSecondsThenHours) {
  EXPECT_EQ(FormatClock(0.0), "0:00");
  EXPECT_EQ(FormatClock(59.9), "0:59");
  EXPECT_EQ(FormatClock(600.0), "10:00");
  EXPECT_EQ(FormatClock(3725.0), "1:02:05");
  EXPECT_EQ(FormatClock(-3.0), "0:00");
}

// 100 frames at 1 frame a second last 1:40; the last argument is the width between the brackets.
TEST(FormatProgressLine, FillsTheBarInProportion) {
  EXPECT_EQ(FormatProgressLine(0, 100, 1.0, 10), "[          ]   0%  0:00 / 1:40");
  EXPECT_EQ(FormatProgressLine(50, 100, 1.0, 10), "[#####     ]  50%  0:50 / 1:40");
  EXPECT_EQ(FormatProgressLine(100, 100, 1.0, 10), "[##########] 100%  1:40 / 1:40");
  // More done than announced (a header that understated the length) stays full.
  EXPECT_EQ(FormatProgressLine(150, 100, 1.0, 10), "[##########] 100%  1:40 / 1:40");
}

TEST(FitProgressLine, ShowsSpeedAndTimeLeftAndNeverFillsTheLine) {
  // A minute of audio at 1 frame a second, 30 s done in 2 s: 15x, 2 s left.
  const std::string wide = FitProgressLine(30, 60, 1.0, 2.0, "", 120);
  EXPECT_EQ(wide, "[###############               ]  50%  0:30 / 1:00  15x  0:02 left");
  // Before there is anything to go by, no estimate.
  EXPECT_EQ(FitProgressLine(0, 60, 1.0, 0.1, "", 120).find("left"), std::string::npos);
  for (int columns : {1, 10, 20, 30, 40, 50, 60, 80, 200}) {
    const std::string line = FitProgressLine(30, 60, 1.0, 2.0, "3/100 files", columns);
    // A line must be shorter than the terminal is wide; at one column, a single character is still
    // let through.
    EXPECT_LT(static_cast<int>(line.size()), std::max(columns, 2)) << columns << ": " << line;
    // Below 10 columns the percentage may be missing: the empty string is found in any line.
    EXPECT_NE(line.find(columns >= 10 ? "50%" : ""), std::string::npos) << line;
  }
  // Narrow: the bar shrinks, then the time left, the speed and the clock go.
  EXPECT_EQ(FitProgressLine(30, 60, 1.0, 2.0, "", 40), "[#######       ]  50%  0:30 / 1:00  15x");
  // The bar takes what is left: 12 cells, two brackets and five characters of percentage make 19
  // of 20 columns.
  EXPECT_EQ(FitProgressLine(30, 60, 1.0, 2.0, "", 20), "[######      ]  50%");
  EXPECT_EQ(FitProgressLine(30, 60, 1.0, 2.0, "3/100 files", 12), " 50%");
}

TEST(WantProgressBar, OnlyOnATerminalForFilesLongerThanAFewSeconds) {
  const double rate = 44100.0;
  const int64_t long_file = static_cast<int64_t>(60 * rate);
  const int64_t short_file = static_cast<int64_t>(2 * rate);
  EXPECT_TRUE(WantProgressBar(false, true, long_file, rate));
  EXPECT_FALSE(WantProgressBar(true, true, long_file, rate));
  EXPECT_FALSE(WantProgressBar(false, false, long_file, rate));
  EXPECT_FALSE(WantProgressBar(false, true, short_file, rate));
  // A length of zero or below gives nothing to measure progress against, so no bar is wanted.
  EXPECT_FALSE(WantProgressBar(false, true, 0, rate));
  EXPECT_FALSE(WantProgressBar(false, true, -1, rate));
}

// The inner scope destroys the bar before the stream is rewound, so the text includes what its
// destructor writes. 1000 frames at 100 a second stand for 10 s, long enough to be drawn.
std::string Drawn(bool enabled) {
  std::FILE* stream = std::tmpfile();
  {
    ProgressBar bar(stream, enabled, 1000, 100.0);
    for (int64_t done = 0; done <= 1000; done += 100) bar.Update(done);
  }
  std::rewind(stream);
  std::string text;
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  std::fclose(stream);
  return text;
}

TEST(ProgressBar, DrawsOnOneLineAndClearsIt) {
  const std::string text = Drawn(true);
  EXPECT_EQ(text.rfind("\r[", 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Four bytes: a carriage return, then the escape sequence that erases to the end of the line.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
}

TEST(ProgressBar, DisabledWritesNothing) { EXPECT_EQ(Drawn(false), ""); }

}  // namespace
}  // namespace split
