/*
 * Turns a frame count into a one-line terminal display and keeps it up to date.
 * ProgressBar::Update decides whether a redraw is due, measures the terminal and has
 * FitProgressLine build the text, which in turn cuts pieces out of FormatProgressLine's output.
 * Finish wipes the line and arms the next Update to draw at once, so callers can print messages
 * between the two. The formatting functions keep no state; the bar remembers only when and what it
 * last drew.
 */
#include "tools/brindle-split/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <sys/ioctl.h>

namespace split {

// Fractions are cut off, and zero, negative or NaN input gives "0:00". 3725.9 becomes 3725, shown
// as "1:02:05".
std::string FormatClock(double seconds) {
  const int64_t whole = seconds > 0.0 ? static_cast<int64_t>(seconds) : 0;
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  }
  return text;
}

std::string FormatProgressLine(int64_t done, int64_t total, double sample_rate, int bar_width) {
  const double fraction =
      total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0.0;
  // Both the cells and the percentage round down, so neither looks complete early: a third of the
  // work with 20 cells gives 6 filled and 33%.
  const int filled = static_cast<int>(fraction * bar_width);
  const int percent = static_cast<int>(fraction * 100.0);
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(bar_width - filled), ' ') + "] ";
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%3d%%  ", percent);
  line += numbers;
  // An unusable rate becomes 1, which avoids a division by zero; the clocks then read the counts
  // as seconds.
  const double rate = sample_rate > 0.0 ? sample_rate : 1.0;
  line += FormatClock(std::min(done, total) / rate) + " / " + FormatClock(total / rate);
  return line;
}

std::string FitProgressLine(int64_t done, int64_t total, double sample_rate,
                            double elapsed_seconds, const std::string& prefix, int columns) {
  const double rate = sample_rate > 0.0 ? sample_rate : 1.0;
  const double done_seconds = static_cast<double>(std::min(done, total)) / rate;
  std::string speed;
  std::string left;
  // Too early for an estimate until a little work is behind.
  if (elapsed_seconds >= 0.25 && done > 0) {
    // Both divisors are above zero thanks to the test above. With 30 of 60 seconds done after 2
    // seconds of work, the factor is 15 ("15x") and the 30 remaining give "0:02 left".
    const double speed_factor = done_seconds / elapsed_seconds;
    char text[32];
    std::snprintf(text, sizeof text, speed_factor >= 10.0 ? "%.0fx" : "%.1fx", speed_factor);
    speed = text;
    left = FormatClock(std::ceil((static_cast<double>(total) / rate - done_seconds) / speed_factor)) +
           " left";
  }
  // The parts in the order they are dropped when the line is too long: the
  // time left, the speed, the clock; the bar goes only when nothing else helps.
  const int limit = std::max(1, columns - 1);
  const std::string full = FormatProgressLine(done, total, sample_rate, 0);
  const std::string numbers = full.substr(full.find(']') + 2);  // " 45%  0:27 / 1:00"
  const std::string percent = numbers.substr(0, numbers.find('%') + 1);
  const std::string head = prefix.empty() ? "" : prefix + " ";
  const std::vector<std::string> tails = {
      numbers + (speed.empty() ? "" : "  " + speed + "  " + left),
      numbers + (speed.empty() ? "" : "  " + speed), numbers, percent};
  constexpr int kShortestBar = 8;
  for (const std::string& tail : tails) {
    // The 3 stands for the two brackets and the space after them. In 28 columns without prefix or
    // speed, the 17-character clock tail leaves 27 - 17 - 3 = 7 cells, too few, so the percentage
    // alone follows a bar of 20.
    const int bar = std::min(30, limit - static_cast<int>(head.size() + tail.size()) - 3);
    if (bar >= kShortestBar) {
      const std::string line = FormatProgressLine(done, total, sample_rate, bar);
      return head + line.substr(0, line.find(']') + 2) + tail;
    }
  }
  for (const std::string& tail : tails) {
    if (static_cast<int>(head.size() + tail.size()) <= limit) return head + tail;
  }
  // The percentage matters more than the prefix.
  return percent.substr(0, static_cast<size_t>(limit));
}

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    // Text that is no number parses as 0 and falls through to 80.
    const int parsed = std::atoi(columns);
    if (parsed > 0) return parsed;
  }
  return 80;
}

bool WantProgressBar(bool quiet, bool stderr_is_terminal, int64_t total_frames, double sample_rate) {
  // The negated comparison also turns away a NaN rate.
  if (quiet || !stderr_is_terminal || total_frames <= 0 || !(sample_rate > 0.0)) return false;
  return static_cast<double>(total_frames) / sample_rate > kProgressMinimumSeconds;
}

ProgressBar::ProgressBar(std::FILE* stream, bool enabled, int64_t total_frames, double sample_rate)
    : stream_(stream), enabled_(enabled), total_(total_frames), rate_(sample_rate) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(int64_t done_frames) {
  if (!enabled_) return;
  const int percent = total_ > 0 ? static_cast<int>(100.0 * done_frames / total_) : 0;
  const auto now = std::chrono::steady_clock::now();
  // The first draw skips both limits; later ones need a new percentage and 100 ms since the last.
  if (drawn_ && (percent == last_percent_ || now - last_draw_ < std::chrono::milliseconds(100))) {
    return;
  }
  last_percent_ = percent;
  last_draw_ = now;
  const double elapsed =
      std::chrono::duration<double>(now - start_).count();
  std::fprintf(stream_, "\r%s",
               FitProgressLine(done_frames, total_, rate_, elapsed, prefix_, TerminalColumns(stream_))
                   .c_str());
  // The line has no newline, so without a flush it could stay in the stream's buffer.
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (!enabled_ || !drawn_) return;
  // Erase the line so that whatever follows starts on a clean one.
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  // This makes a second Finish, such as the destructor's, do nothing.
  drawn_ = false;
}

}  // namespace split
