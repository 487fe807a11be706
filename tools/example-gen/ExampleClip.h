#pragma once

#include <vector>

namespace example {

constexpr int kClipRate = 44100;
constexpr int kClipChannels = 2;
constexpr double kClipSeconds = 6.0;

// The bundled example: drums (kick, snare, closed and open hi-hats) at 120
// beats per minute, two bars and a beat, over a sustained pad chord that fades
// in at the start and rings on alone after the drums stop. Interleaved stereo,
// peak at -1 dBFS.
std::vector<double> RenderExampleClip();

}  // namespace example
