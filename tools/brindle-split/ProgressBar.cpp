#include "tools/brindle-split/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace split {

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
  const int filled = static_cast<int>(fraction * bar_width);
  const int percent = static_cast<int>(fraction * 100.0);
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(bar_width - filled), ' ') + "] ";
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%3d%%  ", percent);
  line += numbers;
  const double rate = sample_rate > 0.0 ? sample_rate : 1.0;
  line += FormatClock(std::min(done, total) / rate) + " / " + FormatClock(total / rate);
  return line;
}

bool WantProgressBar(bool quiet, bool stderr_is_terminal, int64_t total_frames, double sample_rate) {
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
  if (drawn_ && (percent == last_percent_ || now - last_draw_ < std::chrono::milliseconds(100))) {
    return;
  }
  last_percent_ = percent;
  last_draw_ = now;
  std::fprintf(stream_, "\r%s", FormatProgressLine(done_frames, total_, rate_, 30).c_str());
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (!enabled_ || !drawn_) return;
  // Erase the line so that whatever follows starts on a clean one.
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  drawn_ = false;
}

}  // namespace split
