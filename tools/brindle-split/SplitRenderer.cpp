#include "tools/brindle-split/SplitRenderer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "tools/brindle-split/ChannelSplitter.h"
#include "tools/brindle-split/ChannelWorkers.h"
#include "tools/brindle-split/SplitError.h"

namespace split {

int64_t ChunkFramesFor(int block_frames) {
  constexpr int64_t kTargetChunkFrames = 1 << 16;
  const int64_t block = std::max(1, block_frames);
  return block * std::max<int64_t>(1, kTargetChunkFrames / block);
}

int64_t RenderSplit(const EffectSettings& settings, int block_frames, const RenderTargets& targets) {
  AudioReader& input = *targets.input;
  const int channels = input.Channels();
  const int64_t chunk = ChunkFramesFor(block_frames);
  const size_t interleaved_size = static_cast<size_t>(chunk) * static_cast<size_t>(channels);

  std::vector<double> mixed_input(interleaved_size);
  std::vector<double> mixed_transient(interleaved_size);
  std::vector<double> mixed_sustain(interleaved_size);
  // Per-channel arrays, only needed when channels must be separated.
  const bool separate = channels > 1;
  std::vector<std::vector<double>> channel_input(separate ? channels : 0);
  std::vector<std::vector<double>> channel_transient(separate ? channels : 0);
  std::vector<std::vector<double>> channel_sustain(separate ? channels : 0);

  ChannelWorkers workers(channels, DefaultThreadCount(channels));
  std::vector<std::unique_ptr<ChannelSplitter>> splitters(static_cast<size_t>(channels));
  // Each instance is built on the thread that will run it, all at once.
  workers.Run([&](int channel) {
    splitters[static_cast<size_t>(channel)] =
        std::make_unique<ChannelSplitter>(settings, input.SampleRate(), block_frames);
    if (separate) {
      channel_input[static_cast<size_t>(channel)].resize(static_cast<size_t>(chunk));
      channel_transient[static_cast<size_t>(channel)].resize(static_cast<size_t>(chunk));
      channel_sustain[static_cast<size_t>(channel)].resize(static_cast<size_t>(chunk));
    }
  });

  int64_t done = 0;
  for (;;) {
    if (targets.cancelled && targets.cancelled()) throw SplitError("interrupted", 130);
    const int64_t frames = input.Read(mixed_input.data(), chunk);
    if (frames <= 0) break;

    if (separate) {
      workers.Run([&](int channel) {
        const size_t c = static_cast<size_t>(channel);
        double* in = channel_input[c].data();
        for (int64_t i = 0; i < frames; ++i) in[i] = mixed_input[static_cast<size_t>(i * channels + channel)];
        splitters[c]->Split(in, channel_transient[c].data(), channel_sustain[c].data(), frames);
      });
      for (int channel = 0; channel < channels; ++channel) {
        const double* transient = channel_transient[static_cast<size_t>(channel)].data();
        const double* sustain = channel_sustain[static_cast<size_t>(channel)].data();
        for (int64_t i = 0; i < frames; ++i) {
          mixed_transient[static_cast<size_t>(i * channels + channel)] = transient[i];
          mixed_sustain[static_cast<size_t>(i * channels + channel)] = sustain[i];
        }
      }
    } else {
      splitters[0]->Split(mixed_input.data(), mixed_transient.data(), mixed_sustain.data(), frames);
    }

    if (targets.input_summary) targets.input_summary->Add(mixed_input.data(), frames, channels);
    if (targets.transient_summary) {
      targets.transient_summary->Add(mixed_transient.data(), frames, channels);
    }
    if (targets.sustain_summary) targets.sustain_summary->Add(mixed_sustain.data(), frames, channels);

    targets.transient->Write(mixed_transient.data(), frames);
    targets.sustain->Write(mixed_sustain.data(), frames);
    done += frames;
    if (targets.progress) targets.progress->Update(done);
  }
  return done;
}

}  // namespace split
