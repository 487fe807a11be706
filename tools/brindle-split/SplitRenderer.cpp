/*
 * Streams audio through stages on separate threads that pass a fixed set of chunk buffers round by
 * slot number. The calling thread reads into a free chunk, a processor thread splits it channel by
 * channel on its workers, and two writer threads store the two stems from that same chunk. The
 * slot returns to the reader once both writers are done, so a slow disk holds up reading instead
 * of filling memory. An end marker follows the last chunk through the queues, while a failure
 * aborts them all and is rethrown after the threads are joined.
 */
#include "tools/brindle-split/SplitRenderer.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/brindle-split/ChannelSplitter.h"
#include "tools/brindle-split/ChannelWorkers.h"
#include "tools/brindle-split/SlotQueue.h"
#include "tools/brindle-split/SplitError.h"

namespace split {
namespace {

// Bounds the memory: with three slots one chunk can be read while another is processed and a third
// is written.
constexpr int kSlots = 3;

// One chunk of audio on its way through the stages.
struct Chunk {
  // Frames the last read delivered. The buffers keep their full size, so later stages must go by
  // this count and not by size().
  int64_t frames = 0;
  // With one channel the processor works straight on the mixed buffers; with more, the writers
  // fill the mixed stems from the per-channel ones.
  std::vector<double> mixed_input;
  std::vector<double> mixed_transient;
  std::vector<double> mixed_sustain;
  // Per channel, only when there is more than one.
  std::vector<std::vector<double>> channel_input;
  std::vector<std::vector<double>> channel_transient;
  std::vector<std::vector<double>> channel_sustain;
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

RenderResult RenderSplit(const EffectSettings& settings, int block_frames,
                         const RenderTargets& targets) {
  AudioReader& input = *targets.input;
  const int channels = input.Channels();
  const int64_t chunk_frames = ChunkFramesFor(block_frames, channels);
  const bool separate = channels > 1;

  // Held by pointer because the atomic member makes a Chunk impossible to move into the vector.
  std::vector<std::unique_ptr<Chunk>> chunks;
  for (int i = 0; i < kSlots; ++i) {
    auto chunk = std::make_unique<Chunk>();
    const size_t mixed = static_cast<size_t>(chunk_frames) * static_cast<size_t>(channels);
    chunk->mixed_input.resize(mixed);
    chunk->mixed_transient.resize(mixed);
    chunk->mixed_sustain.resize(mixed);
    if (separate) {
      for (auto* set : {&chunk->channel_input, &chunk->channel_transient, &chunk->channel_sustain}) {
        set->assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(chunk_frames)));
      }
    }
    chunks.push_back(std::move(chunk));
  }

  SlotQueue free_slots, to_process, to_write_transient, to_write_sustain;
  StageFailure failure({&free_slots, &to_process, &to_write_transient, &to_write_sustain});
  // From here on a slot belongs to one stage at a time, except that the two writers share a chunk
  // and touch different stem buffers.
  for (int i = 0; i < kSlots; ++i) free_slots.Push(i);
  // Frames and non-finite samples by the reader, statistics by the processor
  // (at the end, before the threads are joined).
  RenderResult result;

  // Processing: every channel's own effect, the channels on parallel workers.
  std::thread processor([&] {
    try {
      ChannelWorkers workers(channels, targets.channel_threads > 0
                                           ? std::min(channels, targets.channel_threads)
                                           : DefaultThreadCount(channels));
      const StemStorage storage = targets.storage ? *targets.storage : StemStorage(input.Format());
      // Each channel's own, so that the workers share nothing.
      std::vector<StemStatistics> statistics(static_cast<size_t>(channels));
      // Fit comes first so that the statistics describe the samples it leaves in the stem buffers,
      // not the splitter's raw output.
      const auto fit = [&](int channel, const double* in, double* transient, double* sustain,
                           int64_t frames) {
        storage.Fit(in, transient, sustain, frames);
        if (targets.statistics) {
          statistics[static_cast<size_t>(channel)].Add(storage, in, transient, sustain, frames);
        }
      };
      // Made once and kept for the whole input, so a channel's chunks all pass through the same
      // splitter in order. The vector has its full size beforehand, and each worker fills just its
      // own element.
      std::vector<std::unique_ptr<ChannelSplitter>> splitters(static_cast<size_t>(channels));
      workers.Run([&](int channel) {
        splitters[static_cast<size_t>(channel)] =
            std::make_unique<ChannelSplitter>(settings, input.SampleRate(), block_frames);
      });
      for (;;) {
        const int slot = to_process.Pop();
        if (slot == SlotQueue::kAborted) return;
        if (slot == SlotQueue::kEnd) {
          // Needs no lock: the processor alone touches this member, while the reader updates the
          // frame count and the non-finite tally, and the caller looks at the result after the
          // joins.
          for (const StemStatistics& channel : statistics) result.statistics.Merge(channel);
          to_write_transient.Push(SlotQueue::kEnd);
          to_write_sustain.Push(SlotQueue::kEnd);
          return;
        }
        Chunk& chunk = *chunks[static_cast<size_t>(slot)];
        const int64_t frames = chunk.frames;
        if (separate) {
          workers.Run([&](int channel) {
            const size_t c = static_cast<size_t>(channel);
            const double* in = chunk.channel_input[c].data();
            splitters[c]->Split(in, chunk.channel_transient[c].data(), chunk.channel_sustain[c].data(),
                                frames);
            fit(channel, in, chunk.channel_transient[c].data(), chunk.channel_sustain[c].data(),
                frames);
          });
        } else {
          splitters[0]->Split(chunk.mixed_input.data(), chunk.mixed_transient.data(),
                              chunk.mixed_sustain.data(), frames);
          fit(0, chunk.mixed_input.data(), chunk.mixed_transient.data(), chunk.mixed_sustain.data(),
              frames);
        }
        // Must be set before the first push, since a writer may finish and count down before the
        // second push is made.
        chunk.writers_pending.store(2);
        to_write_transient.Push(slot);
        to_write_sustain.Push(slot);
      }
    } catch (...) {
      failure.Record(std::current_exception());
    }
  });

  // Writing: one thread per stem file, each taking the chunks in order.
  // Each channel's own lane of the plot.
  const auto summarise = [channels](std::vector<WaveformSummary>* summaries, const double* mixed,
                                    int64_t frames) {
    if (summaries == nullptr) return;
    for (int c = 0; c < channels; ++c) {
      (*summaries)[static_cast<size_t>(c)].AddChannel(mixed, frames, channels, c);
    }
  };
  // Sized before the writers start and reading begins, because those stages index the lanes
  // without checking.
  for (std::vector<WaveformSummary>* summaries :
       {targets.input_summary, targets.transient_summary, targets.sustain_summary}) {
    if (summaries) summaries->resize(static_cast<size_t>(channels));
  }
  // One body serves both stems: the member pointers pick which buffers of the chunk a writer joins
  // and writes.
  const auto writer_stage = [&](SlotQueue& queue, AudioWriter& writer,
                                std::vector<WaveformSummary>* summary,
                                std::vector<double> Chunk::*mixed_member,
                                std::vector<std::vector<double>> Chunk::*channel_member,
                                bool counts_progress) {
    try {
      for (;;) {
        const int slot = queue.Pop();
        // The end marker and an abort both arrive as negative slots, and either way there is
        // nothing left to write.
        if (slot < 0) return;
        Chunk& chunk = *chunks[static_cast<size_t>(slot)];
        std::vector<double>& mixed = chunk.*mixed_member;
        if (separate) Interleave(chunk.*channel_member, chunk.frames, mixed.data());
        // Before writing, which scales the samples in place.
        summarise(summary, mixed.data(), chunk.frames);
        writer.Write(mixed.data(), chunk.frames);
        // Counted by one writer only, or each frame would be added twice.
        if (counts_progress && targets.written_frames) targets.written_frames->fetch_add(chunk.frames);
        // fetch_sub answers the value before the subtraction: the first writer to finish sees 2,
        // the second sees 1 and frees the slot.
        if (chunk.writers_pending.fetch_sub(1) == 1) free_slots.Push(slot);
      }
    } catch (...) {
      failure.Record(std::current_exception());
    }
  };
  // std::thread copies its arguments, so the queue and the writer go in by std::ref.
  std::thread transient_writer(writer_stage, std::ref(to_write_transient), std::ref(*targets.transient),
                               targets.transient_summary, &Chunk::mixed_transient,
                               &Chunk::channel_transient, false);
  std::thread sustain_writer(writer_stage, std::ref(to_write_sustain), std::ref(*targets.sustain),
                             targets.sustain_summary, &Chunk::mixed_sustain, &Chunk::channel_sustain,
                             true);

  // Reading, on the calling thread.
  try {
    for (;;) {
      // Thrown inside the try, so cancelling takes the path of any other failure: recorded, queues
      // aborted, threads joined.
      if (targets.cancelled && targets.cancelled()) throw SplitError("interrupted", 130);
      const int slot = free_slots.Pop();
      // No end marker is ever pushed to this queue, so a negative slot means another stage has
      // failed and recorded its error.
      if (slot < 0) break;
      Chunk& chunk = *chunks[static_cast<size_t>(slot)];
      chunk.frames = input.Read(chunk.mixed_input.data(), chunk_frames);
      if (chunk.frames <= 0) {
        // Queued behind the chunks already sent, which are therefore still processed and written.
        to_process.Push(SlotQueue::kEnd);
        break;
      }
      // result.frames does not yet include this chunk, so it is the position of the chunk's first
      // frame in the whole input; the addition has to stay below.
      SilenceNonFinite(chunk.mixed_input.data(), chunk.frames, channels, result.frames,
                       result.non_finite);
      summarise(targets.input_summary, chunk.mixed_input.data(), chunk.frames);
      if (separate) Deinterleave(chunk.mixed_input.data(), chunk.frames, chunk.channel_input);
      result.frames += chunk.frames;
      // The processor may start on the chunk at once, so the input summary and the parting of
      // channels must be finished by now.
      to_process.Push(slot);
    }
  } catch (...) {
    failure.Record(std::current_exception());
  }

  // The threads use this function's locals by reference, so all must have ended before it returns
  // or throws.
  processor.join();
  transient_writer.join();
  sustain_writer.join();
  failure.RethrowIfAny();
  return result;
}

}  // namespace split
