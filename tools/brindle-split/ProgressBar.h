#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace split {

// Files shorter than this many seconds of audio get no progress bar.
constexpr double kProgressMinimumSeconds = 5.0;

// "[#########           ]  45%  0:27 / 1:00" for `done` of `total` frames at
// `sample_rate`, the bar `bar_width` characters wide.
std::string FormatProgressLine(int64_t done, int64_t total, double sample_rate, int bar_width);

// "m:ss", or "h:mm:ss" from an hour on.
std::string FormatClock(double seconds);

// Whether a bar is worth drawing: not quiet, stderr a terminal, the length known
// and above kProgressMinimumSeconds.
bool WantProgressBar(bool quiet, bool stderr_is_terminal, int64_t total_frames, double sample_rate);

// Draws the progress line on a terminal stream, redrawing at most every 100 ms
// and when the percentage changes; Finish clears it.
class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, bool enabled, int64_t total_frames, double sample_rate);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(int64_t done_frames);
  void Finish();

 private:
  std::FILE* stream_;
  bool enabled_;
  bool drawn_ = false;
  int64_t total_;
  double rate_;
  int last_percent_ = -1;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace split
