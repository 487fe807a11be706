#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace split {

// Files shorter than this many seconds of audio get no progress bar.
constexpr double kProgressMinimumSeconds = 5.0;

// "[#########           ]  45%  0:27 / 1:00" for `done` of `total` frames at
// `sample_rate`, the bar `bar_width` characters wide.
std::string FormatProgressLine(int64_t done, int64_t total, double sample_rate, int bar_width);

// The progress line fitted to `columns` terminal columns, with the speed
// (audio seconds per second of work, "12.5x") and the time left once
// `elapsed_seconds` allow an estimate, and `prefix` (e.g. "3/100 files")
// first; parts that do not fit are dropped, the bar first shrinking to make
// room. Never as long as `columns`, so the terminal never wraps it.
std::string FitProgressLine(int64_t done, int64_t total, double sample_rate,
                            double elapsed_seconds, const std::string& prefix, int columns);

// The width of the terminal on `stream`, else $COLUMNS, else 80.
int TerminalColumns(std::FILE* stream);

// "m:ss", or "h:mm:ss" from an hour on.
std::string FormatClock(double seconds);

// Whether a bar is worth drawing: not quiet, stderr a terminal, the length known
// and above kProgressMinimumSeconds.
bool WantProgressBar(bool quiet, bool stderr_is_terminal, int64_t total_frames, double sample_rate);

// Draws the progress line on a terminal stream, fitted to its width, redrawing
// at most every 100 ms and when the percentage changes; Finish clears it (and
// the next Update draws it again). Not thread-safe: one thread draws, or the
// callers share a lock.
class ProgressBar {
 public:
  ProgressBar(std::FILE* stream, bool enabled, int64_t total_frames, double sample_rate);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(int64_t done_frames);
  // Shown before the bar, e.g. "3/100 files".
  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  void Finish();

 private:
  std::FILE* stream_;
  bool enabled_;
  bool drawn_ = false;
  int64_t total_;
  double rate_;
  int last_percent_ = -1;
  std::string prefix_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace split
