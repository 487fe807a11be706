/*
 * Runs one input block through twelve connected filters and writes its transient and sustain
 * parts, with no plug-in around them. The constructor connects the ports, gives every filter the
 * same sampling rate, applies the settings and waits for the gain table, so a constructed graph is
 * ready to time. After that, process can be called block after block: it aims the three endpoints
 * at the caller's buffers and runs the sink alone, which reaches the other filters through their
 * connections.
 */
#ifndef BRINDLE_BENCH_FILTERS_HANDWIREDEFFECTGRAPH_H
#define BRINDLE_BENCH_FILTERS_HANDWIREDEFFECTGRAPH_H

#include <cstdint>

#include "bench/filters/EffectSettings.h"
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

namespace BrindleBench
{
  /// The effect's graph of twelve filters, wired as the effect wires it, outside the
  /// plug-in: input -> power -> slow/fast envelopes -> difference -> gain curve ->
  /// (gain, 1 - gain) x input -> transient and sustain outputs.
  struct HandWiredEffectGraph
  {
    Quor::InPointerFilter<double> input_endpoint{nullptr, 1, 0, false};
    Quor::PowerFilter<double> power_estimator{1};
    Quor::AttackReleaseFilter<double> slow_envelope{1};
    Quor::AttackReleaseFilter<double> fast_envelope{1};
    Quor::VolumeFilter<double> slow_envelope_negation{1};
    Quor::SumFilter<double> envelope_difference;
    Quor::GainSwellFilter<double> gain_curve{1, 262144, 64};
    Quor::OneMinusFilter<double> complementary_gain{1};
    Quor::ApplyGainFilter<double> gain_application{2};
    Quor::OutPointerFilter<double> transient_endpoint{nullptr, 1, 0, false};
    Quor::OutPointerFilter<double> sustain_endpoint{nullptr, 1, 0, false};
    Quor::PipelineGlobalSinkFilter graph_sink;

    // The settings must already be in the filters' own units: memory, attack, release and
    // threshold are handed on unconverted. The ports are connected by member address, so the graph
    // has to stay where it was constructed.
    explicit HandWiredEffectGraph(const EffectSettings& settings = default_effect_settings())
    {
      power_estimator.set_input_port(0, &input_endpoint, 0);
      // Both envelopes read the same power estimate, so they differ only through their attack and
      // release factors.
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
      // The order is crossed: transient reads output 1 and sustain output 0. Swapping the two
      // would exchange the results.
      transient_endpoint.set_input_port(0, &gain_application, 1);
      sustain_endpoint.set_input_port(0, &gain_application, 0);
      // Turns the sum into fast minus slow: a slow envelope of 0.25 and a fast one of 0.75 give
      // 0.5.
      slow_envelope_negation.set_volume(-1.0);
      graph_sink.add_filter(&transient_endpoint);
      graph_sink.add_filter(&sustain_endpoint);

      Quor::BaseFilter* members[] = {&input_endpoint, &power_estimator, &slow_envelope, &fast_envelope,
        &slow_envelope_negation, &envelope_difference, &gain_curve, &complementary_gain, &gain_application,
        &transient_endpoint, &sustain_endpoint, &graph_sink};
      for(Quor::BaseFilter* member : members)
      {
        member->set_input_sampling_rate(settings.sampling_rate);
        member->set_output_sampling_rate(settings.sampling_rate);
      }
      power_estimator.set_memory(settings.memory);
      slow_envelope.set_release(settings.slow_release);
      slow_envelope.set_attack(settings.slow_attack);
      fast_envelope.set_release(settings.fast_release);
      fast_envelope.set_attack(settings.fast_attack);
      gain_curve.set_threshold(settings.threshold);
      gain_curve.set_ratio(settings.ratio);
      gain_curve.set_softness(settings.softness);
      // The three setters above affect the gain table; waiting here keeps its rebuild out of any
      // measured block.
      gain_curve.wait_for_rebuild();
    }

    /// One block, as the effect's ProcessBlock runs it.
    void process(const double* input, double* transient, double* sustain, std::int64_t frames)
    {
      // Each buffer must hold `frames` samples and stay valid until the sink returns.
      input_endpoint.set_pointer(input, frames);
      transient_endpoint.set_pointer(transient, frames);
      sustain_endpoint.set_pointer(sustain, frames);
      graph_sink.process(frames);
    }
  };
}

#endif
