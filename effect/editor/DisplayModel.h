#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "effect/BlockSummary.h"
#include "effect/BrindleMeters.h"
#include "effect/DisplayFeed.h"

// What the live display shows, worked out from the effect's feed: a trace of the
// last seconds in columns of equal time (each the peaks of the blocks it covers,
// the channels combined), and a level per part and channel for the meters. The
// blocks' sample counts place them in time; when no block has come for
// kStallSeconds (the host stopped processing) the trace moves on by the clock,
// empty, and the meters fall by the clock as well, so nothing old stays on show.
//
// Threads: the interface thread only (it drains the feed's ring); the effect's
// audio thread only ever writes into the ring.
class DisplayModel {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kStallSeconds = 0.25;
  // Levels below this draw nothing (the display's floor): silence coming in, or
  // moving on, changes nothing to see.
  static constexpr double kFloorDecibels = -60.0;

  struct Column {
    bool filled = false;  // a block covered it
    float input = 0.0f;   // peaks of |x|, linear
    float transient = 0.0f;
    float sustain = 0.0f;
    float output = 0.0f;
    float detector = 0.0f;  // power; 0 or below: no rise
    float gain_min = 1.0f;
    // Whether anything in it reaches above the floor.
    bool Visible() const;
  };

  // A trace of `columns` columns over `seconds`.
  DisplayModel(DisplayFeed& feed, int columns, double seconds);
  ~DisplayModel();
  DisplayModel(const DisplayModel&) = delete;
  DisplayModel& operator=(const DisplayModel&) = delete;

  // While shown the feed is watched (the effect measures its blocks); each showing
  // starts from an empty trace and what the effect publishes from then on.
  void Show(bool shown);
  bool Shown() const { return shown_; }

  // Takes what the effect published since the last update; the trace and meters as
  // they are at `now`. A second call for the same `now` does nothing.
  void Update(Clock::time_point now);

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // Column `x`: 0 the oldest, ColumnCount() - 1 the newest.
  const Column& ColumnAt(int x) const;
  // Changes whenever a column's visible content does (or moves), so that a control
  // can tell when to redraw.
  std::uint64_t TraceVersion() const { return trace_version_; }
  // A meter's linear level.
  float Level(MeteredPart part, int channel) const {
    return levels_[static_cast<size_t>(part)][static_cast<size_t>(channel)];
  }
  // No block for kStallSeconds (or none yet).
  bool Stalled() const { return stalled_; }
  // Records the ring overwrote before this display took them.
  std::uint64_t Dropped() const { return feed_.Ring().Dropped(); }

 private:
  void Restart(double sample_rate);
  void Take(const BlockSummary& block);
  // Moves the newest column on to the one holding display sample `sample - 1`,
  // emptying the columns passed.
  void AdvanceTo(std::int64_t sample);
  std::int64_t ColumnOf(std::int64_t sample) const;

  DisplayFeed& feed_;
  const double seconds_;
  bool shown_ = false;
  std::vector<Column> columns_;
  int visible_columns_ = 0;
  // Display samples: the feed's sample count plus `offset_`, renumbered whenever the
  // stream restarts or the trace rolled on by the clock.
  double sample_rate_ = 0.0;
  double samples_per_column_ = 1.0;
  bool aligned_ = false;
  std::int64_t offset_ = 0;
  std::int64_t head_ = 0;            // the end of what the trace holds
  std::int64_t newest_column_ = 0;   // absolute index of the rightmost column
  std::int64_t head_at_arrival_ = 0;
  Clock::time_point last_arrival_{};
  Clock::time_point last_update_{};
  bool updated_ = false;
  bool stalled_ = true;
  std::uint64_t trace_version_ = 0;
  std::array<std::array<float, BlockSummary::kMaxChannels>, kMeteredParts> levels_{};
  std::array<std::array<float, BlockSummary::kMaxChannels>, kMeteredParts> arrived_{};
};
