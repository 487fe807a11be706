/*
 * Renders a fixed drum pattern over a pad into one interleaved stereo buffer. RenderExampleClip
 * lays down the pad, AddHit mixes in each note from Arrangement, and a final pass scales the sum,
 * which has to come last because the peak is known only then. The noise seeds are constants, so
 * each run draws the same noise.
 */
#include "tools/example-gen/ExampleClip.h"

#include <algorithm>
#include <cmath>

#include "tools/example-gen/Voices.h"

namespace example {
namespace {

constexpr double kStep = 0.125;  // a sixteenth note at 120 beats per minute
constexpr int kStepsPerBar = 16;

enum class Hit { kKick, kSnare, kClosedHat, kOpenHat };

struct Note {
  Hit hit;
  double onset;  // seconds
  double level;
};

std::vector<Note> Arrangement() {
  std::vector<Note> notes;
  // Two full bars, then a kick and a snare, then the pad alone.
  for (int bar = 0; bar < 3; ++bar) {
    // The third bar stops after 16 / 4 + 1 = 5 steps, just far enough to include the snare on step
    // 4, at 36 * 0.125 = 4.5 seconds.
    const int steps = bar < 2 ? kStepsPerBar : kStepsPerBar / 4 + 1;
    for (int step = 0; step < steps; ++step) {
      const double onset = (bar * kStepsPerBar + step) * kStep;
      if (step == 0 || step == 8 || (bar == 1 && step == 10)) notes.push_back({Hit::kKick, onset, 0.9});
      if (step == 4 || step == 12) notes.push_back({Hit::kSnare, onset, 0.7});
      // Closed hats fall on every other step, louder on the beat; step 14 of the second bar is
      // left to the open hat.
      if (step % 2 == 0 && !(bar == 1 && step == 14) && step < 16) {
        notes.push_back({Hit::kClosedHat, onset, step % 4 == 0 ? 0.8 : 0.5});
      }
      if (bar == 1 && step == 14) notes.push_back({Hit::kOpenHat, onset, 0.7});
    }
  }
  return notes;
}

// One drum hit rendered into both channels with a constant pan (0 left, 1 right).
void AddHit(const Note& note, uint32_t seed, std::vector<double>& clip) {
  const double rate = kClipRate;
  const size_t frames = clip.size() / kClipChannels;
  // Onsets are rounded to whole frames: 0.125 s is 5512.5 frames and becomes 5513.
  const size_t first = static_cast<size_t>(std::lround(note.onset * rate));
  Noise noise(seed);
  // The voices update these through references from sample to sample, so they start afresh for
  // each hit and must outlive the loop's iterations.
  double phase = 0.0, previous_noise = 0.0, previous_high = 0.0;
  double pan = 0.5;
  if (note.hit == Hit::kClosedHat || note.hit == Hit::kOpenHat) pan = 0.65;
  if (note.hit == Hit::kSnare) pan = 0.45;
  // Cosine and sine keep the total power constant, as their squares add up to 1: a pan of 0.65
  // gives about 0.52 left and 0.85 right.
  const double left = std::cos(pan * 1.5707963267948966);
  const double right = std::sin(pan * 1.5707963267948966);
  for (size_t frame = first; frame < frames; ++frame) {
    const double t = (frame - first) / rate;
    double sample = 0.0;
    switch (note.hit) {
      case Hit::kKick: sample = KickSample(t, phase, noise, rate); break;
      case Hit::kSnare: sample = SnareSample(t, phase, previous_noise, noise, rate); break;
      case Hit::kClosedHat: sample = HatSample(t, 0.018, previous_noise, previous_high, noise); break;
      case Hit::kOpenHat: sample = HatSample(t, 0.12, previous_noise, previous_high, noise); break;
    }
    // By now every voice has ended; the longest, the open hat, answers 0 from 6 * 0.12 = 0.72 s.
    if (t > 0.75) break;
    clip[frame * kClipChannels] += note.level * left * sample;
    clip[frame * kClipChannels + 1] += note.level * right * sample;
  }
}

}  // namespace

std::vector<double> RenderExampleClip() {
  const size_t frames = static_cast<size_t>(kClipSeconds * kClipRate);
  std::vector<double> clip(frames * kClipChannels, 0.0);

  // The pad: in over 0.3 s, held, out over the last 0.8 s; the two channels detuned apart.
  for (size_t frame = 0; frame < frames; ++frame) {
    const double t = static_cast<double>(frame) / kClipRate;
    const double fade_in = std::min(1.0, t / 0.3);
    // Falls in a straight line to the end of the clip: at 5.6 s it is 0.4 / 0.8 = 0.5.
    const double fade_out = std::clamp((kClipSeconds - t) / 0.8, 0.0, 1.0);
    const double envelope = 0.5 * fade_in * fade_out;
    clip[frame * kClipChannels] += envelope * PadSample(t, 0.0021);
    clip[frame * kClipChannels + 1] += envelope * PadSample(t, 0.0029);
  }

  uint32_t seed = 0x5eed1234u;
  // The seed moves on before each hit, so repeated drums get different noise; unsigned overflow
  // simply wraps.
  for (const Note& note : Arrangement()) AddHit(note, seed += 0x9e3779b9u, clip);

  double peak = 0.0;
  for (double sample : clip) peak = std::max(peak, std::fabs(sample));
  // -1 dB is a factor of about 0.891, so the largest sample of either channel lands there. One
  // gain for both keeps the stereo balance, and a silent clip is left alone.
  const double gain = peak > 0.0 ? std::pow(10.0, -1.0 / 20.0) / peak : 1.0;
  for (double& sample : clip) sample *= gain;
  return clip;
}

}  // namespace example
