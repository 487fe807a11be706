#include "tools/example-gen/Voices.h"

#include <cmath>

namespace example {
namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

double KickSample(double t, double& phase, Noise& noise, double rate) {
  if (t >= 0.6) return 0.0;
  const double frequency = 45.0 + 110.0 * std::exp(-t / 0.03);
  phase += kTwoPi * frequency / rate;
  const double body = std::sin(phase) * std::exp(-t / 0.18);
  const double click = t < 0.002 ? 0.5 * noise.Next() * (1.0 - t / 0.002) : 0.0;
  return body + click;
}

double SnareSample(double t, double& phase, double& previous_noise, Noise& noise, double rate) {
  if (t >= 0.4) return 0.0;
  phase += kTwoPi * 185.0 / rate;
  const double body = 0.45 * std::sin(phase) * std::exp(-t / 0.05);
  // The difference of successive noise samples tilts it towards the highs.
  const double white = noise.Next();
  const double bright = white - 0.6 * previous_noise;
  previous_noise = white;
  return body + 0.55 * bright * std::exp(-t / 0.085);
}

double HatSample(double t, double decay, double& previous_noise, double& previous_high,
                 Noise& noise) {
  if (t >= 6.0 * decay) return 0.0;
  // Two differences: little is left below a few kilohertz.
  const double white = noise.Next();
  const double high = white - previous_noise;
  const double higher = high - previous_high;
  previous_noise = white;
  previous_high = high;
  return 0.25 * higher * std::exp(-t / decay);
}

double PadSample(double t, double detune) {
  // A minor seventh: A2 C3 E3 G3, with A3 above.
  static const double kNotes[] = {110.0, 130.8127826502993, 164.8137784564349, 195.9977179908746,
                                  220.0};
  static const double kSpread[] = {-1.0, 0.0, 1.0};
  double sum = 0.0;
  for (double note : kNotes) {
    for (double spread : kSpread) {
      const double frequency = note * (1.0 + spread * detune);
      // A saw through its first eight harmonics, each at 1/k, softened above the fourth.
      for (int k = 1; k <= 8; ++k) {
        const double softening = k <= 4 ? 1.0 : 4.0 / k;
        sum += std::sin(kTwoPi * frequency * k * t + spread) * softening / k;
      }
    }
  }
  return sum / 15.0;
}

}  // namespace example
