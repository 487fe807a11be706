// Writes the bundled example clip as a 16-bit stereo WAV file:
//   example-gen OUTPUT.wav
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/example-gen/ExampleClip.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: example-gen OUTPUT.wav\n");
    return 2;
  }
  const std::vector<double> clip = example::RenderExampleClip();
  // Rounded here rather than by libsndfile, so the bytes depend on nothing but the clip.
  std::vector<int16_t> samples(clip.size());
  for (size_t i = 0; i < clip.size(); ++i) {
    const double scaled = std::round(clip[i] * 32768.0);
    samples[i] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, scaled)));
  }
  SF_INFO info{};
  info.samplerate = example::kClipRate;
  info.channels = example::kClipChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "example-gen: cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  const sf_count_t frames = static_cast<sf_count_t>(samples.size() / example::kClipChannels);
  const bool complete = sf_writef_short(file, samples.data(), frames) == frames;
  if (sf_close(file) != 0 || !complete) {
    std::fprintf(stderr, "example-gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
