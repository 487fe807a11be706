/*
 * Turns the effect's block summaries into a scrolling trace and falling meter levels. Update
 * drains the ring through Take, which places each block on the display's own sample line, empties
 * the columns ahead with AdvanceTo and merges the peaks in. Columns have absolute indices and are
 * stored at index modulo count, so scrolling moves no data. Show(true) comes before Update, since
 * it registers the watcher and clears the old state.
 */
#include "effect/editor/DisplayModel.h"

#include <algorithm>
#include <cmath>

namespace {

float Larger(float a, float b) { return b > a ? b : a; }  // a NaN in b counts as nothing

const float kFloorLevel = static_cast<float>(std::pow(10.0, DisplayModel::kFloorDecibels / 20.0));
// The detector is a power, hence the division by 10: -60 dB is 0.000001 here but 0.001 as a level.
const float kFloorPower = static_cast<float>(std::pow(10.0, DisplayModel::kFloorDecibels / 10.0));

}  // namespace

// The gain is left out on purpose of visibility: a column holding only a gain change counts as
// empty.
bool DisplayModel::Column::Visible() const {
  return filled && (input > kFloorLevel || transient > kFloorLevel || sustain > kFloorLevel ||
                    output > kFloorLevel || detector > kFloorPower);
}

// At least one column and a positive time keep the divisions by ColumnCount() and
// samples_per_column_ valid; a NaN time also becomes 1.
DisplayModel::DisplayModel(DisplayFeed& feed, int columns, double seconds)
    : feed_(feed), seconds_(seconds > 0.0 ? seconds : 1.0), columns_(static_cast<size_t>(std::max(1, columns))) {}

DisplayModel::~DisplayModel() { Show(false); }

void DisplayModel::Show(bool shown) {
  // Repeated calls stop here, which keeps AddWatcher and RemoveWatcher paired, also when the
  // destructor hides a display already hidden.
  if (shown == shown_) return;
  shown_ = shown;
  if (!shown) {
    feed_.RemoveWatcher();
    return;
  }
  // What the effect published while nobody watched is old news.
  feed_.Ring().SkipToNewest();
  feed_.AddWatcher();
  std::fill(columns_.begin(), columns_.end(), Column{});
  visible_columns_ = 0;
  for (auto& part : levels_) part.fill(0.0f);
  for (auto& part : arrived_) part.fill(0.0f);
  aligned_ = false;
  stalled_ = true;
  updated_ = false;
  ++trace_version_;
}

const DisplayModel::Column& DisplayModel::ColumnAt(int x) const {
  const std::int64_t count = ColumnCount();
  const std::int64_t absolute = newest_column_ - (count - 1) + std::clamp<std::int64_t>(x, 0, count - 1);
  // The index is negative while the trace is young, and % keeps the sign, so count is added: with
  // 4 columns and the newest at -1, x = 1 gives -3, then slot 1.
  return columns_[static_cast<size_t>(((absolute % count) + count) % count)];
}

std::int64_t DisplayModel::ColumnOf(std::int64_t sample) const {
  // Rounding down, not towards zero, puts sample -1 in column -1 instead of column 0.
  return static_cast<std::int64_t>(std::floor(static_cast<double>(sample) / samples_per_column_));
}

void DisplayModel::Restart(double sample_rate) {
  sample_rate_ = sample_rate;
  // At 48000 Hz, 4 seconds over 400 columns make 480 samples a column.
  samples_per_column_ = std::max(1e-9, sample_rate * seconds_ / ColumnCount());
  std::fill(columns_.begin(), columns_.end(), Column{});
  visible_columns_ = 0;
  head_ = 0;
  // One before column 0, so that the first block advances into column 0.
  newest_column_ = -1;
  aligned_ = false;
  ++trace_version_;
}

void DisplayModel::AdvanceTo(std::int64_t sample) {
  const std::int64_t newest = ColumnOf(sample - 1);
  if (newest <= newest_column_) return;
  const std::int64_t count = ColumnCount();
  // A jump wider than the trace clears each slot once: from 10 to 1000 with 400 columns it starts
  // at 601.
  const std::int64_t first = std::max(newest_column_ + 1, newest - count + 1);
  // A trace with nothing to see moving on shows nothing new.
  if (visible_columns_ > 0) ++trace_version_;
  for (std::int64_t a = first; a <= newest; ++a) {
    Column& column = columns_[static_cast<size_t>(a % count)];
    // The count must drop before the column is wiped, or it would keep counting content that is
    // gone.
    if (column.Visible()) --visible_columns_;
    column = Column{};
  }
  newest_column_ = newest;
}

void DisplayModel::Take(const BlockSummary& block) {
  if (block.frames <= 0 || !(block.sample_rate > 0.0f)) return;
  if (static_cast<double>(block.sample_rate) != sample_rate_) Restart(block.sample_rate);
  auto start = static_cast<std::int64_t>(block.first_sample) + offset_;
  if (!aligned_) {
    // The first block after a showing or a new rate starts at the head.
    offset_ += head_ - start;
    start = head_;
    aligned_ = true;
  } else if (start < head_) {
    // After the trace rolled on by the clock: the stream resumes at the head.
    offset_ += head_ - start;
    start = head_;
  }
  // (A start beyond the head: blocks the ring lost; their time stays empty.)
  const std::int64_t end = start + block.frames;
  // Must precede the merge: it empties the slots that still hold the oldest columns.
  AdvanceTo(end);
  const std::int64_t count = ColumnCount();
  const int channels = std::clamp(block.channel_count, 0, BlockSummary::kMaxChannels);
  // A summary has no finer timing, so its peaks go into every column it touches: 512 frames from 0
  // at 480 a column fill columns 0 and 1. Only the part still inside the trace is written.
  for (std::int64_t a = std::max(ColumnOf(start), newest_column_ - count + 1); a <= ColumnOf(end - 1); ++a) {
    Column& column = columns_[static_cast<size_t>(a % count)];
    const bool was_visible = column.Visible();
    column.filled = true;
    for (int c = 0; c < channels; ++c) {
      const ChannelPeaks& peaks = block.channels[static_cast<size_t>(c)];
      column.input = Larger(column.input, peaks.input);
      column.transient = Larger(column.transient, peaks.transient);
      column.sustain = Larger(column.sustain, peaks.sustain);
      column.output = Larger(column.output, peaks.output);
      column.detector = Larger(column.detector, peaks.detector);
      column.gain_min = std::min(column.gain_min, peaks.gain_min);
    }
    if (column.Visible()) {
      if (!was_visible) ++visible_columns_;
      // (Silence into a column shows nothing new; a visible block may.)
      ++trace_version_;
    }
  }
  head_ = end;
  for (int c = 0; c < channels; ++c) {
    const ChannelPeaks& peaks = block.channels[static_cast<size_t>(c)];
    const float now[kMeteredParts] = {peaks.input, peaks.transient, peaks.sustain, peaks.output};
    for (int part = 0; part < kMeteredParts; ++part) {
      float& arrived = arrived_[static_cast<size_t>(part)][static_cast<size_t>(c)];
      // Keeps the largest peak of all blocks drained in one update, so a short one is not lost to
      // a later, quieter block.
      arrived = Larger(arrived, now[part]);
    }
  }
}

void DisplayModel::Update(Clock::time_point now) {
  if (updated_ && now == last_update_) return;
  const double elapsed = updated_ ? std::chrono::duration<double>(now - last_update_).count() : 0.0;
  const int taken = feed_.Ring().Drain([this](const BlockSummary& block) { Take(block); });
  if (taken > 0) {
    last_arrival_ = now;
    head_at_arrival_ = head_;
    stalled_ = false;
  } else if (sample_rate_ > 0.0) {
    const double quiet = std::chrono::duration<double>(now - last_arrival_).count();
    if (quiet >= kStallSeconds) {
      // Processing stopped: time goes on without blocks.
      stalled_ = true;
      // Counted from the last arrival, not from the previous update, so rounding does not add up
      // and the wait before the stall is caught up: 0.5 s at 48000 Hz is 24000 samples.
      const auto rolled = head_at_arrival_ + static_cast<std::int64_t>(quiet * sample_rate_);
      if (rolled > head_) {
        AdvanceTo(rolled);
        head_ = rolled;
      }
    }
  }
  // The meters: what arrived, or what they showed fallen by the time since.
  const auto fall = static_cast<float>(std::pow(10.0, -kMeterFallDecibelsPerSecond * std::max(0.0, elapsed) / 20.0));
  for (int part = 0; part < kMeteredParts; ++part) {
    for (int c = 0; c < BlockSummary::kMaxChannels; ++c) {
      float& level = levels_[static_cast<size_t>(part)][static_cast<size_t>(c)];
      float& arrived = arrived_[static_cast<size_t>(part)][static_cast<size_t>(c)];
      // With fall at 0.9, a level of 0.5 drops to 0.45 and hides an arriving 0.3, while an
      // arriving 0.8 shows at once.
      level = std::max(arrived, level * fall);
      // Below the meters' floor is nothing: no endless creeping towards zero.
      if (level < 1e-4f) level = 0.0f;
      arrived = 0.0f;
    }
  }
  last_update_ = now;
  updated_ = true;
}
