#include "effect/Brindle.h"

#include <algorithm>
#include <vector>

#include "effect/BlockPeaks.h"
#include "effect/BrindleDescription.h"
#include "effect/BrindleParameters.h"
#include "effect/SplitSettings.h"

Brindle::Brindle(EditorMaker make_editor)
    : plug::IPlugBase(kBrindleDescription, make_editor),
      input_endpoint(nullptr, 1, 0, false),
      power_estimator(1),
      slow_envelope(1),
      fast_envelope(1),
      slow_envelope_negation(1),
      envelope_difference(),
      gain_curve(1, kGainTableSize, kGainTablePrecision, Quor::DeferredTable{}),
      complementary_gain(1),
      gain_application(2),
      transient_endpoint(nullptr, 1, 0, false),
      sustain_endpoint(nullptr, 1, 0, false),
      graph_sink(),
      feed_(SampleRate()) {
  power_estimator.set_input_port(0, &input_endpoint, 0);
  slow_envelope.set_input_port(0, &power_estimator, 0);
  fast_envelope.set_input_port(0, &power_estimator, 0);
  slow_envelope_negation.set_input_port(0, &slow_envelope, 0);
  envelope_difference.set_input_port(0, &slow_envelope_negation, 0);
  envelope_difference.set_input_port(1, &fast_envelope, 0);
  gain_curve.set_input_port(0, &envelope_difference, 0);
  complementary_gain.set_input_port(0, &gain_curve, 0);
  gain_application.set_input_port(0, &gain_curve, 0);
  gain_application.set_input_port(1, &input_endpoint, 0);
  gain_application.set_input_port(2, &complementary_gain, 0);
  gain_application.set_input_port(3, &input_endpoint, 0);
  transient_endpoint.set_input_port(0, &gain_application, 1);
  sustain_endpoint.set_input_port(0, &gain_application, 0);

  slow_envelope_negation.set_volume(-1.0);

  graph_sink.add_filter(&transient_endpoint);
  graph_sink.add_filter(&sustain_endpoint);

  // Every filter takes its setting from its parameter before the first block,
  // whichever host opens the effect.
  NotifyAllParameters();
  Reset();
}

Brindle::~Brindle() {
  // The editor refers to this object; it goes while the effect is still whole.
  AttachEditor(nullptr);
}

void Brindle::Reset() {
  plug::PluginLockGuard guard(Lock());
  // The framework keeps the rate within [1, INT32_MAX], so the truncation is defined.
  const auto rate = static_cast<std::int32_t>(SampleRate());
  if (rate != transient_endpoint.get_output_sampling_rate()) {
    Quor::BaseFilter* const members[] = {
        &input_endpoint,     &power_estimator,   &slow_envelope,      &fast_envelope,
        &slow_envelope_negation, &envelope_difference, &gain_curve,   &complementary_gain,
        &gain_application,   &transient_endpoint, &sustain_endpoint,  &graph_sink};
    for (Quor::BaseFilter* member : members) {
      member->set_input_sampling_rate(rate);
      member->set_output_sampling_rate(rate);
    }
    const SplitSettings settings{Value(kPower),       Value(kAttack),    Value(kAttackRatio),
                                 Value(kRelease),     Value(kReleaseRatio), Value(kThreshold),
                                 Value(kSlope),       Value(kSoftness)};
    ApplyTimeConstants(power_estimator, slow_envelope, fast_envelope, settings, rate);
  }
  // Restarts the power estimate and both envelopes from 0.
  power_estimator.reconfigure();
  slow_envelope.reconfigure();
  fast_envelope.reconfigure();
  PrepareForBlocks();
  feed_.SetSampleRate(SampleRate());
}

void Brindle::PrepareForBlocks() {
  // The filters make their storage on the first block after a restart and on the
  // first block longer than any before; that must not be on the audio thread. One
  // silent block of the largest size the framework hands over makes it here. It
  // changes nothing else: right after a restart every history is zero, and silence
  // keeps it so.
  const int frames = std::min(BlockSize(), plug::kMaxScratchFrames);
  if (frames <= 0) return;
  std::vector<double> silence(static_cast<std::size_t>(frames), 0.0);
  std::vector<double> transient(silence.size()), sustained(silence.size());
  double* inputs[] = {silence.data()};
  double* outputs[] = {transient.data(), sustained.data()};
  Pull(inputs, outputs, frames);
}

void Brindle::OnParameterChanged(int index) {
  plug::PluginLockGuard guard(Lock());
  const double fs = SampleRate();
  switch (index) {
    case kPower:
      ApplyPower(power_estimator, Value(kPower), fs);
      break;
    case kAttack:
      ApplyAttack(slow_envelope, fast_envelope, Value(kAttack), Value(kAttackRatio), fs);
      break;
    case kAttackRatio:
      ApplyAttackRatio(fast_envelope, Value(kAttack), Value(kAttackRatio), fs);
      break;
    case kRelease:
      ApplyRelease(slow_envelope, fast_envelope, Value(kRelease), Value(kReleaseRatio), fs);
      break;
    case kReleaseRatio:
      ApplyReleaseRatio(slow_envelope, Value(kRelease), Value(kReleaseRatio), fs);
      break;
    case kThreshold:
      ApplyThreshold(gain_curve, Value(kThreshold));
      break;
    case kSlope:
      ApplySlope(gain_curve, Value(kSlope));
      break;
    case kSoftness:
      ApplySoftness(gain_curve, Value(kSoftness));
      break;
    default:
      break;
  }
}

void Brindle::ProcessBlock(double** inputs, double** outputs, int frames) {
  if (!feed_.Wanted()) {
    Pull(inputs, outputs, frames);
    feed_.PassOver(frames);
    return;
  }
  // Before the pull: an output may be the input's array.
  const double input_peak = block_peaks::PeakOf(inputs[0], frames, 0.0);
  Pull(inputs, outputs, frames);
  Publish(input_peak, outputs, frames);
}

void Brindle::Pull(double** inputs, double** outputs, int frames) {
  input_endpoint.set_pointer(inputs[0], frames);
  transient_endpoint.set_pointer(outputs[0], frames);
  sustain_endpoint.set_pointer(outputs[1], frames);
  graph_sink.process(static_cast<std::int64_t>(frames));
}

void Brindle::Publish(double input_peak, double** outputs, int frames) {
  if (frames <= 0) return;
  BlockSummary summary;
  summary.frames = frames;
  summary.channel_count = 1;
  ChannelPeaks& peaks = summary.channels[0];
  peaks.input = static_cast<float>(input_peak);
  peaks.transient = static_cast<float>(block_peaks::PeakOf(outputs[0], frames, 0.0));
  peaks.sustain = static_cast<float>(block_peaks::PeakOf(outputs[1], frames, 0.0));
  const double* detector = envelope_difference.get_output_array(0);
  peaks.detector = static_cast<float>(block_peaks::MaximumOf(detector, frames, detector[0]));
  const double* gains = gain_curve.get_output_array(0);
  double low = gains[0], high = gains[0];
  block_peaks::RangeOf(gains, frames, &low, &high);
  peaks.gain_min = static_cast<float>(low);
  peaks.gain_max = static_cast<float>(high);
  feed_.Publish(summary);
}

void Brindle::ReadMeters(double* values) { feed_.ReadMeters(Description().meters, values); }

void Brindle::OnMetersFromHost(const double* values, int frames) {
  feed_.PublishLevels(Description().meters, values, frames, InputChannelCount());
}

// Keeps the lock for the whole wait, so Reset and parameter changes from other threads are held up
// until the table is ready.
void Brindle::WaitForGainTable() {
  plug::PluginLockGuard guard(Lock());
  gain_curve.wait_for_rebuild();
}

void Brindle::OnOfflineProcessing(bool offline) {
  plug::PluginLockGuard guard(Lock());
  // Off the audio thread (the host said so at setup) the storage is made here.
  if (offline) gain_curve.prepare_immediate_rebuilds();
  gain_curve.set_immediate_rebuilds(offline);
}
