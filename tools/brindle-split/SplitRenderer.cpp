#include "tools/brindle-split/SplitRenderer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/brindle-split/ChannelGroups.h"
#include "tools/brindle-split/ChannelWorkers.h"
#include "tools/brindle-split/EffectRunner.h"
#include "tools/brindle-split/SlotQueue.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

// Bounds the memory: with three slots one chunk can be read while another is processed and a third
// is written.
constexpr int kSlots = 3;

// One chunk of audio on its way through the stages.
struct Chunk {
  int64_t frames = 0;
  int64_t start = 0;  // the first frame's position in the file
  std::vector<double> mixed_input;
  std::vector<std::vector<double>> mixed_outputs;  // by output
  // Per channel, only when there is more than one.
  std::vector<std::vector<double>> channel_input;
  std::vector<std::vector<std::vector<double>>> channel_outputs;  // by output, then channel
  // Each channel's own arrays, in the mixed ones for a single channel.
  std::vector<double*> input_of;                // by channel
  std::vector<std::vector<double*>> output_of;  // by output, then channel
  // Stems of this chunk still to be written; the writer that brings it to zero hands the slot
  // back.
  std::atomic<int> writers_pending{0};
};

// The first failure of any stage; it stops all the others.
class StageFailure {
 public:
  explicit StageFailure(std::vector<SlotQueue*> queues) : queues_(std::move(queues)) {}
  // Later errors are dropped. The error is stored before the queues are aborted, so a stage that
  // stops on the abort finds its cause already on record.
  void Record(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = error;
    }
    for (SlotQueue* queue : queues_) queue->Abort();
  }
  void RethrowIfAny() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::vector<SlotQueue*> queues_;
  std::mutex mutex_;
  std::exception_ptr error_;
};

// Both go frame by frame, so that the interleaved side is read or written
// once, in order, however many channels there are.
void Interleave(const std::vector<std::vector<double>>& channels, int64_t frames, double* mixed) {
  const size_t count = channels.size();
  std::vector<const double*> sources(count);
  for (size_t c = 0; c < count; ++c) sources[c] = channels[c].data();
  for (int64_t i = 0; i < frames; ++i) {
    // With 2 channels, frame 3 starts at mixed[6]: channel 0 goes to mixed[6] and channel 1 to
    // mixed[7].
    double* frame = mixed + static_cast<size_t>(i) * count;
    for (size_t c = 0; c < count; ++c) frame[c] = sources[c][i];
  }
}

void Deinterleave(const double* mixed, int64_t frames, std::vector<std::vector<double>>& channels) {
  const size_t count = channels.size();
  std::vector<double*> targets(count);
  for (size_t c = 0; c < count; ++c) targets[c] = channels[c].data();
  for (int64_t i = 0; i < frames; ++i) {
    const double* frame = mixed + static_cast<size_t>(i) * count;
    for (size_t c = 0; c < count; ++c) targets[c][i] = frame[c];
  }
}

}  // namespace

// Rounds down to whole blocks but never below one. Blocks of 5000 with 2 channels: 131072 / 2 =
// 65536 frames, 13 whole blocks, so 65000. Blocks of 65536 with 8 channels: 16384 frames hold no
// whole block, so one block of 65536 is used.
int64_t ChunkFramesFor(int block_frames, int channels) {
  constexpr int64_t kTargetChunkSamples = 1 << 17;
  const int64_t block = std::max(1, block_frames);
  const int64_t frames = std::max<int64_t>(1, kTargetChunkSamples / std::max(1, channels));
  return block * std::max<int64_t>(1, frames / block);
}

RenderResult RenderSplit(const EffectSetup& setup, int block_frames, const RenderTargets& targets) {
  AudioReader& input = *targets.input;
  const int channels = input.Channels();
  const int parts = setup.parts;
  if (parts < 1 || parts > StemStatistics::kMaximumParts ||
      targets.outputs.size() != static_cast<size_t>(parts)) {
    throw SplitError("the render was given " + std::to_string(targets.outputs.size()) +
                     " output files for " + std::to_string(parts) + " outputs per channel");
  }
  // A file whose frame count is exact (the RIFF family's PCM and float, read
  // from a file whose header states its length) and shorter than a chunk is
  // read in one chunk of its own length, as it would be anyway: the buffers
  // are that long, not a chunk's, which a batch of short files would
  // otherwise allocate and clear file after file.
  const int64_t full_chunk_frames = ChunkFramesFor(block_frames, channels);
  const bool exact_length = input.TakesChannels() && !input.IsStream() && !input.LengthUnstated() &&
                            input.Frames() >= 0;
  const int64_t chunk_frames = exact_length && input.Frames() < full_chunk_frames
                                   ? std::max<int64_t>(1, input.Frames())
                                   : full_chunk_frames;
  const size_t frames_size = static_cast<size_t>(chunk_frames);
  const size_t channel_count = static_cast<size_t>(channels);
  const bool separate = channels > 1;
  const std::vector<ChannelGroup> groups = GroupChannels(channels, setup.linked);

  std::vector<std::unique_ptr<Chunk>> chunks;
  for (int i = 0; i < kSlots; ++i) {
    auto chunk = std::make_unique<Chunk>();
    const size_t mixed = frames_size * channel_count;
    chunk->mixed_input.resize(mixed);
    chunk->mixed_outputs.assign(static_cast<size_t>(parts), std::vector<double>(mixed));
    chunk->output_of.assign(static_cast<size_t>(parts), std::vector<double*>(channel_count));
    if (separate) {
      chunk->channel_input.assign(channel_count, std::vector<double>(frames_size));
      chunk->channel_outputs.assign(
          static_cast<size_t>(parts),
          std::vector<std::vector<double>>(channel_count, std::vector<double>(frames_size)));
      for (size_t c = 0; c < channel_count; ++c) {
        chunk->input_of.push_back(chunk->channel_input[c].data());
        for (size_t p = 0; p < static_cast<size_t>(parts); ++p) {
          chunk->output_of[p][c] = chunk->channel_outputs[p][c].data();
        }
      }
    } else {
      chunk->input_of.push_back(chunk->mixed_input.data());
      for (size_t p = 0; p < static_cast<size_t>(parts); ++p) {
        chunk->output_of[p][0] = chunk->mixed_outputs[p].data();
      }
    }
    chunks.push_back(std::move(chunk));
  }

  SlotQueue free_slots, to_process;
  std::vector<std::unique_ptr<SlotQueue>> to_write;
  std::vector<SlotQueue*> queues = {&free_slots, &to_process};
  for (int p = 0; p < parts; ++p) {
    to_write.push_back(std::make_unique<SlotQueue>());
    queues.push_back(to_write.back().get());
  }
  StageFailure failure(queues);
  for (int i = 0; i < kSlots; ++i) free_slots.Push(i);
  const auto push_to_writers = [&](int slot) {
    for (const auto& queue : to_write) queue->Push(slot);
  };
  // Frames and non-finite samples by the reader, statistics and clips by the
  // processor (at the end, before the threads are joined).
  RenderResult result;

  // Processing: every group's own effect, the groups on parallel workers.
  std::thread processor([&] {
    try {
      const int group_count = static_cast<int>(groups.size());
      ChannelWorkers workers(group_count, targets.channel_threads > 0
                                              ? std::min(group_count, targets.channel_threads)
                                              : DefaultThreadCount(group_count));
      const StemStorage storage = targets.storage ? *targets.storage : StemStorage(input.Format());
      // Each channel's own, so that the workers share nothing.
      std::vector<StemStatistics> statistics(channel_count);
      std::vector<ClipTally> clips(channel_count);
      std::vector<DitherNoise> noise;
      for (int c = 0; c < channels; ++c) noise.emplace_back(c);
      const auto fit = [&](int channel, const Chunk& chunk, int64_t frames) {
        const size_t c = static_cast<size_t>(channel);
        const double* in = chunk.input_of[c];
        const double* outputs[StemStatistics::kMaximumParts] = {};
        for (int p = 0; p < parts; ++p) outputs[p] = chunk.output_of[static_cast<size_t>(p)][c];
        if (parts == 2) {
          storage.Fit(in, chunk.output_of[0][c], chunk.output_of[1][c], frames, chunk.start, channel,
                      clips[c], noise[c]);
          if (targets.stop_at_clip && clips[c].count > 0) throw ClippedStems(clips[c]);
        } else {
          storage.FitShaped(chunk.output_of[0][c], frames, chunk.start, channel, clips[c], noise[c]);
        }
        if (targets.statistics) statistics[c].Add(storage, in, outputs, parts, frames);
      };
      std::vector<std::unique_ptr<EffectRunner>> runners(groups.size());
      workers.Run([&](int g) {
        const ChannelGroup& group = groups[static_cast<size_t>(g)];
        const bool paired = group.count == 2;
        auto runner = std::make_unique<EffectRunner>(
            paired ? *setup.pair : *setup.single, paired ? setup.pair_settings : setup.single_settings,
            input.SampleRate(), block_frames);
        if (runner->Inputs() != group.count || runner->Outputs() != group.count * parts) {
          throw SplitError(std::string(runner->Plug().Description().effect_name) + " takes " +
                           std::to_string(runner->Inputs()) + " channels and gives " +
                           std::to_string(runner->Outputs()) + ", not the " +
                           std::to_string(group.count) + " and " +
                           std::to_string(group.count * parts) + " the render needs");
        }
        runners[static_cast<size_t>(g)] = std::move(runner);
      });
      for (;;) {
        const int slot = to_process.Pop();
        if (slot == SlotQueue::kAborted) return;
        if (slot == SlotQueue::kEnd) {
          for (const StemStatistics& channel : statistics) result.statistics.Merge(channel);
          for (const ClipTally& channel : clips) result.clipped.Merge(channel);
          push_to_writers(SlotQueue::kEnd);
          return;
        }
        Chunk& chunk = *chunks[static_cast<size_t>(slot)];
        const int64_t frames = chunk.frames;
        workers.Run([&](int g) {
          const ChannelGroup& group = groups[static_cast<size_t>(g)];
          // The plug-in's channel order: its inputs, then each output's channels.
          double* ins[2];
          double* outs[2 * StemStatistics::kMaximumParts];
          for (int j = 0; j < group.count; ++j) {
            const size_t c = static_cast<size_t>(group.first + j);
            ins[j] = chunk.input_of[c];
            for (int p = 0; p < parts; ++p) outs[p * group.count + j] = chunk.output_of[static_cast<size_t>(p)][c];
          }
          runners[static_cast<size_t>(g)]->Process(ins, outs, frames);
          for (int j = 0; j < group.count; ++j) fit(group.first + j, chunk, frames);
        });
        chunk.writers_pending.store(parts);
        push_to_writers(slot);
      }
    } catch (...) {
      failure.Record(std::current_exception());
    }
  });

  // Writing: one thread per output file, each taking the chunks in order.
  // Each channel's own lane of the plot.
  const auto summarise = [channels](std::vector<WaveformSummary>* summaries, const double* mixed,
                                    int64_t frames) {
    if (summaries == nullptr) return;
    for (int c = 0; c < channels; ++c) {
      (*summaries)[static_cast<size_t>(c)].AddChannel(mixed, frames, channels, c);
    }
  };
  if (targets.input_summary) targets.input_summary->resize(channel_count);
  if (targets.output_summaries) {
    targets.output_summaries->assign(static_cast<size_t>(parts), std::vector<WaveformSummary>(channel_count));
  }
  const auto writer_stage = [&](int part) {
    SlotQueue& queue = *to_write[static_cast<size_t>(part)];
    AudioWriter& writer = *targets.outputs[static_cast<size_t>(part)];
    std::vector<WaveformSummary>* summary =
        targets.output_summaries ? &(*targets.output_summaries)[static_cast<size_t>(part)] : nullptr;
    // The last output counts the progress.
    const bool counts_progress = part == parts - 1;
    try {
      for (;;) {
        const int slot = queue.Pop();
        if (slot < 0) return;
        Chunk& chunk = *chunks[static_cast<size_t>(slot)];
        // The samples go from the channels' arrays to the file's bytes in one
        // pass where the writer takes them so (integer ones fitted to the grid
        // by the processor); the plot needs them interleaved.
        const bool written = summary == nullptr &&
                             writer.WriteChannels(chunk.output_of[static_cast<size_t>(part)].data(), chunk.frames);
        if (!written) {
          std::vector<double>& mixed = chunk.mixed_outputs[static_cast<size_t>(part)];
          if (separate) Interleave(chunk.channel_outputs[static_cast<size_t>(part)], chunk.frames, mixed.data());
          // Before writing, which scales the samples in place.
          summarise(summary, mixed.data(), chunk.frames);
          writer.Write(mixed.data(), chunk.frames);
        }
        if (counts_progress && targets.written_frames) targets.written_frames->fetch_add(chunk.frames);
        if (chunk.writers_pending.fetch_sub(1) == 1) free_slots.Push(slot);
      }
    } catch (...) {
      failure.Record(std::current_exception());
    }
  };
  std::vector<std::thread> writers;
  for (int p = 0; p < parts; ++p) writers.emplace_back(writer_stage, p);

  // Reading, on the calling thread: straight into the channels' arrays where
  // the reader takes them so and nothing needs the interleaved input (the
  // plot, the copy for lossy stems).
  const bool read_channels =
      input.TakesChannels() && targets.input_summary == nullptr && targets.input_copy == nullptr;
  try {
    for (;;) {
      if (targets.cancelled && targets.cancelled()) throw SplitError("interrupted", 130);
      const int slot = free_slots.Pop();
      if (slot < 0) break;
      Chunk& chunk = *chunks[static_cast<size_t>(slot)];
      if (read_channels) {
        chunk.frames = input.ReadChannels(chunk.input_of.data(), chunk_frames, result.frames,
                                          result.non_finite);
      } else {
        chunk.frames = input.Read(chunk.mixed_input.data(), chunk_frames);
      }
      if (chunk.frames <= 0) {
        to_process.Push(SlotQueue::kEnd);
        break;
      }
      chunk.start = result.frames;
      if (!read_channels) {
        SilenceNonFinite(chunk.mixed_input.data(), chunk.frames, channels, result.frames,
                         result.non_finite);
        summarise(targets.input_summary, chunk.mixed_input.data(), chunk.frames);
        if (targets.input_copy) targets.input_copy->Write(chunk.mixed_input.data(), chunk.frames);
        if (separate) Deinterleave(chunk.mixed_input.data(), chunk.frames, chunk.channel_input);
      }
      result.frames += chunk.frames;
      to_process.Push(slot);
    }
  } catch (...) {
    failure.Record(std::current_exception());
  }

  processor.join();
  for (std::thread& writer : writers) writer.join();
  failure.RethrowIfAny();
  return result;
}

}  // namespace split
