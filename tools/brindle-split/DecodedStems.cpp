/*
 * Decodes an input and the files made from it side by side, chunk by chunk, and gathers statistics
 * over them. The input sets the length: each output is asked for as many frames as the input just
 * gave, so what an output holds beyond the input's end is not read. Every file must have the
 * input's channel count, or the measurement throws before any audio is read.
 */
#include "tools/brindle-split/DecodedStems.h"

#include <algorithm>
#include <memory>

#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/SplitError.h"

namespace split {

StemStatistics MeasureDecoded(const std::string& input, const std::vector<std::string>& outputs) {
  constexpr int64_t kChunkFrames = 16384;
  const size_t parts = outputs.size();
  if (parts < 1 || parts > static_cast<size_t>(StemStatistics::kMaximumParts)) {
    throw SplitError("cannot measure " + std::to_string(parts) + " outputs");
  }
  AudioReader in(input);
  std::vector<std::unique_ptr<AudioReader>> readers;
  for (const std::string& path : outputs) readers.push_back(std::make_unique<AudioReader>(path));
  const size_t channels = static_cast<size_t>(in.Channels());
  for (const auto& reader : readers) {
    if (static_cast<size_t>(reader->Channels()) != channels) {
      throw SplitError("a decoded stem has " + std::to_string(reader->Channels()) +
                       " channels, not the input's " + std::to_string(channels));
    }
  }
  const size_t size = static_cast<size_t>(kChunkFrames) * channels;
  std::vector<double> input_samples(size);
  std::vector<std::vector<double>> output_samples(parts, std::vector<double>(size));
  // Channel by channel, as the render gathers them, so that Add sees one array each.
  std::vector<double> input_lane(static_cast<size_t>(kChunkFrames));
  std::vector<std::vector<double>> output_lanes(parts, std::vector<double>(static_cast<size_t>(kChunkFrames)));
  // The samples are decoded already, so they are measured as doubles and not in the stems' own
  // format.
  const StemStorage as_decoded(SF_FORMAT_DOUBLE);
  StemStatistics statistics;
  for (int64_t frames; (frames = in.Read(input_samples.data(), kChunkFrames)) > 0;) {
    for (size_t p = 0; p < parts; ++p) {
      const int64_t got = readers[p]->Read(output_samples[p].data(), frames);
      // The buffers are reused, so a short read would leave the previous chunk's samples behind
      // it. With 2 channels and 100 of 16384 frames read, elements 200 to 32767 are cleared.
      std::fill(output_samples[p].begin() + got * static_cast<int64_t>(channels),
                output_samples[p].begin() + frames * static_cast<int64_t>(channels), 0.0);
    }
    for (size_t c = 0; c < channels; ++c) {
      const double* lanes[StemStatistics::kMaximumParts] = {};
      for (int64_t i = 0; i < frames; ++i) {
        // Frame 3 of channel 1 in a stereo file is element 3 * 2 + 1 = 7.
        const size_t at = static_cast<size_t>(i) * channels + c;
        input_lane[static_cast<size_t>(i)] = input_samples[at];
        for (size_t p = 0; p < parts; ++p) output_lanes[p][static_cast<size_t>(i)] = output_samples[p][at];
      }
      for (size_t p = 0; p < parts; ++p) lanes[p] = output_lanes[p].data();
      statistics.Add(as_decoded, input_lane.data(), lanes, static_cast<int>(parts), frames);
    }
  }
  return statistics;
}

}  // namespace split
