#pragma once

#include <cstdint>

#include "effect/DisplayFeed.h"
#include "effect/SplitSettings.h"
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
#include "framework/plug/IPlugBase.h"

// The transient splitter: output 0 carries the input weighted by 1 - g (the
// transient part), output 1 the input weighted by g (the sustained part), g
// falling when the input's power rises faster than a slow envelope follows. A
// sample that is not finite is read as silence (both outputs 0 for it, the
// detector going on as if it were 0), so that one does not spoil the split.
// Platform neutral: each host adapter owns one through plug::CreatePlug (with
// the editor); the command-line tool makes one without (plug::CreateEffect). Every
// block's summary goes to the display feed. Threads as IPlugBase sets out: the
// hooks run under the processing lock (the audio thread's while processing is
// on); the graph is touched nowhere else.
class Brindle : public plug::IPlugBase, public FeedsDisplay {
 public:
  static constexpr std::uint64_t kGainTableSize = kSplitGainTableSize;
  static constexpr std::uint64_t kGainTablePrecision = kSplitGainTablePrecision;

  // `make_editor` builds the editor when a host asks for one; without it the
  // effect has none (the command-line tool).
  using EditorMaker = plug::EditorMaker;
  explicit Brindle(EditorMaker make_editor = nullptr);
  ~Brindle() override;

  void Reset() override;
  void OnParameterChanged(int index) override;
  void ProcessBlock(double** inputs, double** outputs, int frames) override;
  void ReadMeters(double* values) override;
  void OnMetersFromHost(const double* values, int frames) override;
  DisplayFeed& Feed() override { return feed_; }

  // Blocks until the gain curve's background table rebuild has finished, so that
  // an offline render reads the table built from the latest settings.
  void WaitForGainTable();
  void WaitForBackgroundWork() override { WaitForGainTable(); }
  // Offline: a Slope or Softness change builds its table at once (see SplitGraph's
  // SetImmediateTableRebuilds, which does the same).
  void OnOfflineProcessing(bool offline) override;

  // Read access to the graph for tests and tools.
  const Quor::PowerFilter<double>& PowerEstimator() const { return power_estimator; }
  const Quor::AttackReleaseFilter<double>& SlowEnvelope() const { return slow_envelope; }
  const Quor::AttackReleaseFilter<double>& FastEnvelope() const { return fast_envelope; }
  const Quor::VolumeFilter<double>& SlowEnvelopeNegation() const { return slow_envelope_negation; }
  const Quor::GainSwellFilter<double>& GainCurve() const { return gain_curve; }
  const Quor::OutPointerFilter<double>& TransientEndpoint() const { return transient_endpoint; }
  const Quor::PipelineGlobalSinkFilter& GraphSink() const { return graph_sink; }

 private:
  double Value(int index) const { return ParameterAt(index)->CurrentValue(); }
  // Runs the graph once over silence of the largest block (see Reset).
  void PrepareForBlocks();
  // One block through the graph.
  void Pull(double** inputs, double** outputs, int frames);
  // The block just pulled, from its input's peak and the graph's arrays, to the feed.
  void Publish(double input_peak, double** outputs, int frames);

  Quor::InPointerFilter<double> input_endpoint;
  Quor::PowerFilter<double> power_estimator;
  Quor::AttackReleaseFilter<double> slow_envelope;
  Quor::AttackReleaseFilter<double> fast_envelope;
  Quor::VolumeFilter<double> slow_envelope_negation;
  Quor::SumFilter<double> envelope_difference;
  Quor::GainSwellFilter<double> gain_curve;
  Quor::OneMinusFilter<double> complementary_gain;
  Quor::ApplyGainFilter<double> gain_application;
  Quor::OutPointerFilter<double> transient_endpoint;
  Quor::OutPointerFilter<double> sustain_endpoint;
  Quor::PipelineGlobalSinkFilter graph_sink;
  DisplayFeed feed_;
};
