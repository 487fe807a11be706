/*
 * Splits each channel by pulling samples through a filter graph that is wired once, in the
 * constructor; afterwards only pointers, settings and the sampling rate change. Process cuts a
 * block into pieces, and ProcessPiece points the endpoints at the caller's arrays and pulls the
 * sink, which draws the samples through the detector, the gain curve and the gain stage. The
 * setters keep their clamped values in settings_, from which Reset recomputes the time factors
 * when the rate changes. The detector histories live in the filters, so they run on across pieces
 * and blocks until Reset.
 */
#include "effect/SplitGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "effect/BlockPeaks.h"


namespace {

// Null for channels beyond `channels`.
template <typename Filter, typename... Arguments>
std::array<std::unique_ptr<Filter>, SplitGraph::kMaxChannels> PerChannel(int channels,
                                                                        Arguments... arguments) {
  std::array<std::unique_ptr<Filter>, SplitGraph::kMaxChannels> filters;
  // The arguments are taken by value and passed on as copies, so every channel's filter is made
  // from the same ones.
  for (int c = 0; c < channels; ++c) filters[static_cast<size_t>(c)] = std::make_unique<Filter>(arguments...);
  return filters;
}

// Runs in the initialiser of channels_, the first member declared, so a bad count throws before
// any filter is made; a count of 3 would otherwise index past the two-entry arrays of PerChannel.
int CheckedChannels(int channels) {
  if (channels < 1 || channels > SplitGraph::kMaxChannels) {
    throw std::invalid_argument("SplitGraph takes 1 or 2 channels");
  }
  return channels;
}

// Into the parameter's range; false for a NaN.
bool InRange(BrindleParameter index, double* value) {
  // Tested first because std::clamp lets a NaN through: both of its comparisons are false.
  // Infinities need no test, as they clamp to an end of the range.
  if (std::isnan(*value)) return false;
  *value = std::clamp(*value, kBrindleParameters[index].minimum, kBrindleParameters[index].maximum);
  return true;
}

}  // namespace

SplitGraph::SplitGraph(int channels, double sample_rate, int max_frames)
    : channels_(CheckedChannels(channels)),
      input_endpoints_(PerChannel<Quor::InPointerFilter<double>>(channels, nullptr, 1, 0, false)),
      power_estimator_(channels),
      detector_link_(channels == 2 ? std::make_unique<Quor::StereoLinkFilter<double>>() : nullptr),
      slow_envelope_(channels),
      fast_envelope_(channels),
      slow_envelope_negation_(channels),
      envelope_differences_(PerChannel<Quor::SumFilter<double>>(channels)),
      gain_curve_(channels, kSplitGainTableSize, kSplitGainTablePrecision, Quor::DeferredTable{}),
      complementary_gain_(channels),
      gain_application_(2 * channels),
      transient_endpoints_(PerChannel<Quor::OutPointerFilter<double>>(channels, nullptr, 1, 0, false)),
      sustain_endpoints_(PerChannel<Quor::OutPointerFilter<double>>(channels, nullptr, 1, 0, false)) {
  // Per channel c the mono effect's wiring, on port c of the shared filters; the
  // envelopes read the link stage instead of the power estimate when there is one.
  Quor::BaseFilter* detector = detector_link_ ? static_cast<Quor::BaseFilter*>(detector_link_.get())
                                              : static_cast<Quor::BaseFilter*>(&power_estimator_);
  // The gain stage takes pairs of inputs, a gain and a signal, and gives one output per pair.
  // Channel c owns inputs 4c to 4c + 3 and outputs 2c and 2c + 1: for channel 1, inputs 4 and 5 (g
  // and x) make output 2, the sustain, and inputs 6 and 7 (1 - g and x) make output 3, the
  // transient.
  for (int c = 0; c < channels_; ++c) {
    const auto i = static_cast<size_t>(c);
    Quor::InPointerFilter<double>* input = input_endpoints_[i].get();
    Quor::SumFilter<double>& difference = *envelope_differences_[i];
    power_estimator_.set_input_port(c, input, 0);
    if (detector_link_) detector_link_->set_input_port(c, &power_estimator_, c);
    slow_envelope_.set_input_port(c, detector, c);
    fast_envelope_.set_input_port(c, detector, c);
    // The sum filter can only add, so the slow envelope passes through a volume of -1 (set after
    // the loop) and the sum comes out as fast minus slow.
    slow_envelope_negation_.set_input_port(c, &slow_envelope_, c);
    difference.set_input_port(0, &slow_envelope_negation_, c);
    difference.set_input_port(1, &fast_envelope_, c);
    gain_curve_.set_input_port(c, &difference, 0);
    complementary_gain_.set_input_port(c, &gain_curve_, c);
    gain_application_.set_input_port(4 * c, &gain_curve_, c);
    gain_application_.set_input_port(4 * c + 1, input, 0);
    gain_application_.set_input_port(4 * c + 2, &complementary_gain_, c);
    gain_application_.set_input_port(4 * c + 3, input, 0);
    transient_endpoints_[i]->set_input_port(0, &gain_application_, 2 * c + 1);
    sustain_endpoints_[i]->set_input_port(0, &gain_application_, 2 * c);
  }
  slow_envelope_negation_.set_volume(-1.0);
  for (int c = 0; c < channels_; ++c) {
    graph_sink_.add_filter(transient_endpoints_[static_cast<size_t>(c)].get());
    graph_sink_.add_filter(sustain_endpoints_[static_cast<size_t>(c)].get());
  }

  // Reset walks this list to change the rate, so a filter added to the graph must be added here
  // too, or it would stay at its old rate. The single-channel filters are null for an absent
  // channel and are left out.
  for (auto& input : input_endpoints_) {
    if (input) members_.push_back(input.get());
  }
  members_.push_back(&power_estimator_);
  if (detector_link_) members_.push_back(detector_link_.get());
  members_.insert(members_.end(), {&slow_envelope_, &fast_envelope_, &slow_envelope_negation_});
  for (auto& difference : envelope_differences_) {
    if (difference) members_.push_back(difference.get());
  }
  members_.insert(members_.end(), {&gain_curve_, &complementary_gain_, &gain_application_});
  for (int c = 0; c < channels_; ++c) {
    members_.push_back(transient_endpoints_[static_cast<size_t>(c)].get());
    members_.push_back(sustain_endpoints_[static_cast<size_t>(c)].get());
  }
  members_.push_back(&graph_sink_);

  // The curve was made without a table: its settings now, so that only their table is
  // built. The time factors follow from Reset's new rate.
  ApplyThreshold(gain_curve_, settings_.threshold_db);
  ApplySlope(gain_curve_, settings_.slope);
  ApplySoftness(gain_curve_, settings_.softness);
  // Hands the default to the link stage, which has not been given a value yet; with one channel
  // there is no stage and only the stored value is written again.
  SetLink(link_percent_);
  Reset(sample_rate, max_frames);
}

SplitGraph::~SplitGraph() = default;

void SplitGraph::Reset(double sample_rate, int max_frames) {
  // Written as a negated range so that a NaN fails it as well. The bounds keep the integer part at
  // least 1 and within int32, and the throw comes before anything is changed.
  if (!(sample_rate >= 1.0 && sample_rate <= std::numeric_limits<std::int32_t>::max())) {
    throw std::invalid_argument("SplitGraph needs a sampling rate from 1 to 2147483647 Hz");
  }
  sample_rate_ = sample_rate;
  // At least 1 because Process advances by max_frames_: a step of 0 would never reach the end of
  // the block.
  max_frames_ = std::max(1, max_frames);
  const auto rate = static_cast<std::int32_t>(sample_rate);
  // One endpoint stands for all, since every member's rate is set together. The integer parts are
  // compared, so going from 44100 to 44100.5 leaves the filters' rates and time factors as they
  // are, while later setter calls use 44100.5.
  if (rate != transient_endpoints_[0]->get_output_sampling_rate()) {
    for (Quor::BaseFilter* member : members_) {
      member->set_input_sampling_rate(rate);
      member->set_output_sampling_rate(rate);
    }
    ApplyTimeConstants(power_estimator_, slow_envelope_, fast_envelope_, settings_, rate);
  }
  // Must come before PrepareForBlocks: its silent block leaves the histories at zero only if they
  // are zero already.
  power_estimator_.reconfigure();
  slow_envelope_.reconfigure();
  fast_envelope_.reconfigure();
  PrepareForBlocks();
}

void SplitGraph::PrepareForBlocks() {
  // The filters make their storage on the first block after a restart and on the first
  // block longer than any before. One silent block of the largest size makes it here,
  // off the audio thread, and changes nothing else: every history is zero right after
  // the restart, and silence keeps it so.
  std::vector<double> silence(static_cast<size_t>(max_frames_), 0.0);
  // Two outputs per channel: channel 1 writes arrays 2 and 3. The input is only read, so the
  // channels can share one silent array.
  std::vector<std::vector<double>> discarded(2 * static_cast<size_t>(channels_), silence);
  std::array<const double*, kMaxChannels> inputs{};
  std::array<double*, kMaxChannels> transient{}, sustain{};
  for (int c = 0; c < channels_; ++c) {
    const auto i = static_cast<size_t>(c);
    inputs[i] = silence.data();
    transient[i] = discarded[2 * i].data();
    sustain[i] = discarded[2 * i + 1].data();
  }
  // Goes past Process on purpose of the summary: LastSummary is not touched by this block.
  ProcessPiece(inputs.data(), transient.data(), sustain.data(), 0, max_frames_);
}

// Like the setters below, stores the clamped value before applying it, because Reset starts from
// settings_ when the rate changes; a NaN leaves both the setting and the filter alone.
void SplitGraph::SetPower(double milliseconds) {
  if (!InRange(kPower, &milliseconds)) return;
  settings_.power_ms = milliseconds;
  ApplyPower(power_estimator_, milliseconds, sample_rate_);
}

// The fast attack is a percentage of this time, so both envelopes must be updated, the fast one
// with the stored ratio: 10 ms at 50 % gives the slow envelope 10 ms and the fast one 5 ms.
void SplitGraph::SetAttack(double milliseconds) {
  if (!InRange(kAttack, &milliseconds)) return;
  settings_.attack_ms = milliseconds;
  ApplyAttack(slow_envelope_, fast_envelope_, milliseconds, settings_.attack_ratio, sample_rate_);
}

void SplitGraph::SetAttackRatio(double percent) {
  if (!InRange(kAttackRatio, &percent)) return;
  settings_.attack_ratio = percent;
  ApplyAttackRatio(fast_envelope_, settings_.attack_ms, percent, sample_rate_);
}

// Mirror image of the attack: here the fast envelope takes the time itself and the slow one the
// percentage of it, which is why SetReleaseRatio touches only the slow envelope.
void SplitGraph::SetRelease(double milliseconds) {
  if (!InRange(kRelease, &milliseconds)) return;
  settings_.release_ms = milliseconds;
  ApplyRelease(slow_envelope_, fast_envelope_, milliseconds, settings_.release_ratio, sample_rate_);
}

void SplitGraph::SetReleaseRatio(double percent) {
  if (!InRange(kReleaseRatio, &percent)) return;
  settings_.release_ratio = percent;
  ApplyReleaseRatio(slow_envelope_, settings_.release_ms, percent, sample_rate_);
}

// The detector is a difference of powers, so the conversion divides by 10, not 20: -20 dB becomes
// a level of 0.01.
void SplitGraph::SetThreshold(double decibels) {
  if (!InRange(kThreshold, &decibels)) return;
  settings_.threshold_db = decibels;
  ApplyThreshold(gain_curve_, decibels);
}

void SplitGraph::SetSlope(double slope) {
  if (!InRange(kSlope, &slope)) return;
  settings_.slope = slope;
  ApplySlope(gain_curve_, slope);
}

// The value is a power of ten: an exponent of -2 gives a knee width of 0.01 dB^2, and 2 gives 100.
void SplitGraph::SetSoftness(double exponent) {
  if (!InRange(kSoftness, &exponent)) return;
  settings_.softness = exponent;
  ApplySoftness(gain_curve_, exponent);
}

// Dispatches to the named setters, so clamping and the NaN rule are the same either way. The link
// is not part of settings_ and is reached only through SetLink.
void SplitGraph::Set(BrindleParameter index, double value) {
  switch (index) {
    case kPower: SetPower(value); break;
    case kAttack: SetAttack(value); break;
    case kAttackRatio: SetAttackRatio(value); break;
    case kRelease: SetRelease(value); break;
    case kReleaseRatio: SetReleaseRatio(value); break;
    case kThreshold: SetThreshold(value); break;
    case kSlope: SetSlope(value); break;
    case kSoftness: SetSoftness(value); break;
    default: break;
  }
}

void SplitGraph::SetLink(double percent) {
  if (std::isnan(percent)) return;
  link_percent_ = std::clamp(percent, brindle_parameters::kLink.minimum, brindle_parameters::kLink.maximum);
  // The stage takes a fraction, not a percentage: 50 % is passed as 0.5, with which each detector
  // reads 0.75 of its own power and 0.25 of the other's.
  if (detector_link_) detector_link_->set_link(link_percent_ / 100.0);
}

void SplitGraph::Process(const double* const* inputs, double* const* transient, double* const* sustain,
                         int frames) {
  if (summary_enabled_) {
    summary_ = SplitSummary{};
    for (int c = 0; c < channels_; ++c) {
      SplitChannelSummary& channel = summary_.channels[static_cast<size_t>(c)];
      // Opposite infinities let the first sample set both ends of the range. The detector peak
      // starts at minus infinity as well, because fast minus slow can stay negative for a whole
      // block.
      channel.gain_min = std::numeric_limits<double>::infinity();
      channel.gain_max = -std::numeric_limits<double>::infinity();
      channel.detector_peak = -std::numeric_limits<double>::infinity();
    }
  }
  // With max_frames_ at 512, a block of 1200 runs as 512, 512 and 176 frames. Measuring happens
  // inside the loop because the gain and detector arrays hold just the latest piece.
  for (int offset = 0; offset < frames; offset += max_frames_) {
    const int piece = std::min(max_frames_, frames - offset);
    if (summary_enabled_) SummarizeInputs(inputs, offset, piece);
    ProcessPiece(inputs, transient, sustain, offset, piece);
    if (summary_enabled_) SummarizeOutputs(transient, sustain, offset, piece);
  }
  if (summary_enabled_) {
    summary_.frames = std::max(0, frames);
    // An empty or negative block ran no piece, so the infinities set above are still there; they
    // are replaced by the plain empty summary.
    if (summary_.frames == 0) summary_ = SplitSummary{};
  }
}

void SplitGraph::ProcessPiece(const double* const* inputs, double* const* transient, double* const* sustain,
                              int offset, int frames) {
  for (int c = 0; c < channels_; ++c) {
    const auto i = static_cast<size_t>(c);
    input_endpoints_[i]->set_pointer(inputs[c] + offset, frames);
    transient_endpoints_[i]->set_pointer(transient[c] + offset, frames);
    sustain_endpoints_[i]->set_pointer(sustain[c] + offset, frames);
  }
  graph_sink_.process(static_cast<std::int64_t>(frames));
}

void SplitGraph::SummarizeInputs(const double* const* inputs, int offset, int frames) {
  // Before the pull: an output may be its input's array.
  for (int c = 0; c < channels_; ++c) {
    SplitChannelSummary& channel = summary_.channels[static_cast<size_t>(c)];
    // The peak so far goes in and the new one comes back, so the pieces add up to one figure for
    // the block.
    channel.input_peak = block_peaks::PeakOf(inputs[c] + offset, frames, channel.input_peak);
  }
}

void SplitGraph::SummarizeOutputs(const double* const* transient, const double* const* sustain, int offset,
                                  int frames) {
  for (int c = 0; c < channels_; ++c) {
    SplitChannelSummary& channel = summary_.channels[static_cast<size_t>(c)];
    channel.transient_peak = block_peaks::PeakOf(transient[c] + offset, frames, channel.transient_peak);
    channel.sustain_peak = block_peaks::PeakOf(sustain[c] + offset, frames, channel.sustain_peak);
    // No offset here, unlike the two lines above: the filters' own arrays start at the current
    // piece, while the caller's arrays span the whole block.
    block_peaks::RangeOf(gain_curve_.get_output_array(c), frames, &channel.gain_min, &channel.gain_max);
    channel.detector_peak = block_peaks::MaximumOf(Detector(c), frames, channel.detector_peak);
  }
}

void SplitGraph::WaitForGainTable() { gain_curve_.wait_for_rebuild(); }

void SplitGraph::SetImmediateTableRebuilds(bool immediate) {
  // Storage first, then the switch, so that no change can ask for an immediate build before its
  // memory exists. Switching off needs no preparation.
  if (immediate) gain_curve_.prepare_immediate_rebuilds();
  gain_curve_.set_immediate_rebuilds(immediate);
}
