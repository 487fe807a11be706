#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/BrindleParameters.h"
#include "effect/SplitSettings.h"
#include "effect/SplitSummary.h"
#include "filters/core/InPointerFilter.h"
#include "filters/core/OneMinusFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/core/PipelineGlobalSinkFilter.h"
#include "filters/core/SumFilter.h"
#include "filters/core/VolumeFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainSwellFilter.h"
#include "filters/dynamic/PowerFilter.h"
#include "filters/dynamic/StereoLinkFilter.h"

// The transient/sustain split of one or two channels, without any plug-in framework:
// per channel the mono effect's graph (power estimate, slow and fast envelopes, their
// difference, the gain curve, g x x and (1 - g) x x), with the same filters, setters
// and factor formulas (SplitSettings.h). For two channels a link stage sits between
// the power estimates and the envelopes: each channel's detector reads
// (1 - link/2) p_c + (link/2) p_other. At link 0 each channel is bit for bit the mono
// effect's split of that channel; at link 100 % both read the same mean power, so both
// get the same gain.
//
// Threads: the owner serialises every call. The constructor, Reset and
// WaitForGainTable are not for the audio thread (they allocate or wait); the setters
// and Process are, and neither allocates nor waits for another thread.
class SplitGraph {
 public:
  static constexpr int kMaxChannels = 2;

  // `channels` is 1 or 2 (std::invalid_argument otherwise). Starts at the parameter
  // table's defaults (the link's included), then Reset(sample_rate, max_frames).
  SplitGraph(int channels, double sample_rate, int max_frames);
  ~SplitGraph();
  SplitGraph(const SplitGraph&) = delete;
  SplitGraph& operator=(const SplitGraph&) = delete;

  int Channels() const { return channels_; }
  double SampleRate() const { return sample_rate_; }
  int MaxFrames() const { return max_frames_; }
  const SplitSettings& Settings() const { return settings_; }
  double LinkPercent() const { return link_percent_; }

  // Takes the rate (the filters run at its integer part, which the time factors are
  // then recomputed with, as the mono effect's Reset does: std::invalid_argument
  // outside [1, 2147483647]), restarts the power estimates and envelopes from 0, and
  // makes every filter's storage for blocks of up to `max_frames` (at least 1) by
  // running one silent block of that size. Settings stay.
  void Reset(double sample_rate, int max_frames);

  // The settings in the effect's units, clamped into the parameter table's ranges; a
  // NaN is ignored. They apply from the next block, the time factors computed with the
  // unrounded rate. Slope and Softness start the gain table's background rebuild.
  void SetPower(double milliseconds);
  void SetAttack(double milliseconds);
  void SetAttackRatio(double percent);
  void SetRelease(double milliseconds);
  void SetReleaseRatio(double percent);
  void SetThreshold(double decibels);
  void SetSlope(double slope);
  void SetSoftness(double exponent);
  // The same by the parameter table's index; other indices change nothing.
  void Set(BrindleParameter index, double value);
  // In the Link parameter's range (0 .. 100 %), a NaN ignored; kept but without effect
  // for one channel.
  void SetLink(double percent);

  // Channel c of `inputs` splits into `transient[c]` ((1 - g) x) and `sustain[c]`
  // (g x), `frames` samples each; an output may be its channel's input array. A block
  // longer than MaxFrames() runs as consecutive pieces of at most that size, with the
  // same result. A sample that is not finite is read as silence: transient and sustain 0 for it,
  // the detectors (the other channel's too) going on as if it were 0.
  void Process(const double* const* inputs, double* const* transient, double* const* sustain, int frames);

  // Blocks until the gain table is built from the latest settings (offline renders).
  void WaitForGainTable();
  // Offline processing: a Slope or Softness change builds its gain table at once, on
  // the calling thread, so that the next block reads it whatever the worker does
  // (Quor::GainFilter's immediate rebuilds). Switching on off the audio thread also
  // makes the table's storage there, so that later changes allocate nothing.
  void SetImmediateTableRebuilds(bool immediate);

  // The gain g of a channel over the last block (its last piece for a block longer
  // than MaxFrames()); valid until the next Process or Reset.
  const double* Gains(int channel) const { return gain_curve_.get_output_array(channel); }
  // The detector of a channel (fast minus slow envelope) over the last block, likewise.
  const double* Detector(int channel) const {
    return envelope_differences_[static_cast<size_t>(channel)]->get_output_array(0);
  }

  // With the summary on, every Process also measures its block (one more pass over
  // the inputs, outputs and gains); LastSummary is that of the last Process.
  void SetSummaryEnabled(bool enabled) { summary_enabled_ = enabled; }
  const SplitSummary& LastSummary() const { return summary_; }

 private:
  // The pull of one block of at most max_frames_ frames, starting `offset` frames in.
  void ProcessPiece(const double* const* inputs, double* const* transient, double* const* sustain, int offset,
                    int frames);
  void SummarizeInputs(const double* const* inputs, int offset, int frames);
  void SummarizeOutputs(const double* const* transient, const double* const* sustain, int offset, int frames);
  void PrepareForBlocks();

  const int channels_;
  double sample_rate_ = 0.0;
  int max_frames_ = 0;
  SplitSettings settings_ = SplitSettings::Defaults();
  double link_percent_ = brindle_parameters::kLink.default_value;
  bool summary_enabled_ = false;
  SplitSummary summary_;

  std::array<std::unique_ptr<Quor::InPointerFilter<double>>, kMaxChannels> input_endpoints_;
  Quor::PowerFilter<double> power_estimator_;
  std::unique_ptr<Quor::StereoLinkFilter<double>> detector_link_;  // two channels only
  Quor::AttackReleaseFilter<double> slow_envelope_;
  Quor::AttackReleaseFilter<double> fast_envelope_;
  Quor::VolumeFilter<double> slow_envelope_negation_;
  std::array<std::unique_ptr<Quor::SumFilter<double>>, kMaxChannels> envelope_differences_;
  Quor::GainSwellFilter<double> gain_curve_;
  Quor::OneMinusFilter<double> complementary_gain_;
  Quor::ApplyGainFilter<double> gain_application_;
  std::array<std::unique_ptr<Quor::OutPointerFilter<double>>, kMaxChannels> transient_endpoints_;
  std::array<std::unique_ptr<Quor::OutPointerFilter<double>>, kMaxChannels> sustain_endpoints_;
  Quor::PipelineGlobalSinkFilter graph_sink_;
  std::vector<Quor::BaseFilter*> members_;  // every filter of the graph, for a rate change
};
