/*
 * Splits one input into its two stems or one shaped file, in two stages. PlanSplit opens the
 * input, settles format and paths and throws on what must not or cannot be written, before
 * RunPlannedSplit makes the first pending file. RunPlannedSplit renders into temporary files,
 * closes them, measures lossy ones by decoding them, and has CommitAll give the final names last.
 * The text helpers turn tallies and errors into the warnings of the outcome, which is marked ok
 * only at the end.
 */
#include "tools/brindle-split/FileSplit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "tools/brindle-split/DecodedStems.h"
#include "tools/brindle-split/FolderLock.h"
#include "tools/brindle-split/InterruptFlag.h"
#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/StemFit.h"
#include "tools/brindle-split/SplitRenderer.h"
#include "tools/brindle-split/SvgPlot.h"
#include "tools/brindle-split/WaveformSummary.h"

namespace split {
namespace {

void RefuseOverwrite(const std::string& input, const std::string& output) {
  if (IsSameFile(input, output)) {
    throw SplitError("writing " + Quoted(output) +
                     " would overwrite the input; choose another folder with -o");
  }
}

// Goes on after a partial write from where it stopped and repeats a call that a signal
// interrupted. A write that takes nothing counts as a failure, so the loop cannot spin; an empty
// text writes nothing.
void WriteAll(PendingFile& file, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(file.Descriptor(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw SplitError("cannot write " + Quoted(file.FinalPath()) + ": " + std::strerror(errno));
    }
    written += static_cast<size_t>(n);
  }
}

// Gives every file its final name, or none of them; the names are given
// under the lock of the first file's folder (the stems'), so that runs into
// the same folder never leave one stem of each.
void CommitAll(const std::vector<PendingFile*>& files) {
  try {
    // Every file is prepared before the first rename, so a failure here comes while no file has
    // its final name. The list must not be empty, as its first file names the folder to lock.
    for (PendingFile* file : files) file->Prepare();
    const FolderLock lock(FolderOf(files.front()->FinalPath()));
    for (PendingFile* file : files) file->Rename();
  } catch (...) {
    // All files are withdrawn, those already renamed as well as those still waiting, before the
    // error goes on to the caller.
    for (PendingFile* file : files) file->Withdraw();
    throw;
  }
}

// Tallies count frames and channels from 0, while the message gives seconds and channels from 1:
// frame 22050 of channel 0 at 44100 Hz reads as 0.500000 s, channel 1.
std::string NonFiniteWarning(const std::string& input, const NonFiniteTally& bad,
                             int sample_rate) {
  const char* verb = bad.count == 1 ? "was" : "were";
  char text[256];
  std::snprintf(text, sizeof text,
                "%lld sample%s of %s %s not a finite number and %s read as silence (the first at "
                "%.6f s, channel %d)",
                static_cast<long long>(bad.count), bad.count == 1 ? "" : "s", Quoted(input).c_str(),
                verb, verb, static_cast<double>(bad.first_frame) / sample_rate,
                bad.first_channel + 1);
  return text;
}

// The reason is the decoder's own message and may be empty; then its separator goes too. With
// 44100 of 88200 frames at 44100 Hz the text says 1.000 of 2.000 s.
std::string TruncationWarning(const std::string& input, int64_t read, int64_t stated,
                              int sample_rate, const std::string& reason) {
  char text[512];
  std::snprintf(text, sizeof text,
                "the data of %s ends after %lld of the %lld frames its header states "
                "(%.3f of %.3f s%s%s): the file is cut short or still being written; the stems "
                "hold what was read",
                Quoted(input).c_str(), static_cast<long long>(read), static_cast<long long>(stated),
                static_cast<double>(read) / sample_rate, static_cast<double>(stated) / sample_rate,
                reason.empty() ? "" : "; ", reason.c_str());
  return text;
}

std::string UnstatedLengthWarning(const std::string& input, int64_t read, int sample_rate) {
  char text[512];
  std::snprintf(text, sizeof text,
                "the header of %s states no length, as while a file is still being written: the "
                "stems hold the %.3f s (%lld frames) it held when read",
                Quoted(input).c_str(), static_cast<double>(read) / sample_rate,
                static_cast<long long>(read));
  return text;
}

// The plot: a lane for each signal of each channel.
std::string PlotOf(const std::string& name, const std::vector<WaveformSummary>& input,
                   const std::vector<std::vector<WaveformSummary>>& outputs, int sample_rate) {
  // Holds pointers to the caller's summaries, which must stay in place until the plot is drawn.
  struct Signal {
    const char* name;
    const char* color;
    const std::vector<WaveformSummary>* lanes;
  };
  // One output means a shaped file; otherwise there must be two, transient first, as PlanSplit
  // orders them.
  const bool shaped = outputs.size() == 1;
  std::vector<Signal> signals = {{"input", "#555555", &input}};
  if (shaped) {
    signals.push_back({"shaped", "#2ca02c", &outputs[0]});
  } else {
    signals.push_back({"transient (output 0)", "#d62728", &outputs[0]});
    signals.push_back({"sustain (output 1)", "#1f77b4", &outputs[1]});
  }
  const size_t channels = input.size();
  std::vector<PlotTrace> traces;
  // Channels are the outer loop, so that a channel's signals lie together: a stereo split gives
  // input, transient and sustain of channel 1, then the same three of channel 2. The bare signal
  // name goes along as well, without the channel number.
  for (size_t c = 0; c < channels; ++c) {
    for (const Signal& signal : signals) {
      const std::string label =
          channels == 1 ? signal.name : std::string(signal.name) + ", channel " + std::to_string(c + 1);
      traces.push_back({label, signal.color, &(*signal.lanes)[c], signal.name});
    }
  }
  const std::string title = name + (shaped ? ": input and its shaped signal" : ": input and its two stems") +
                            (channels > 1 ? ", channel by channel" : "");
  return RenderSvgPlot(title, traces, sample_rate);
}

// "within 1.53e-05"
std::string Within(double error) {
  char text[48];
  std::snprintf(text, sizeof text, "within %.3g", error);
  return text;
}

// What became of samples beyond full scale depends on the format: one that holds exact samples had
// to limit them, while a lossy one may still carry them to a player that decodes to floats. The
// sum error tells how far the stems are from adding up as a result.
std::string StemClipWarning(const std::string& input, int stem_format, const ClipTally& clipped,
                            double sum_error, int sample_rate) {
  const bool one = clipped.count == 1;
  char first[96];
  std::snprintf(first, sizeof first, " (the first at %.6f s, channel %d)",
                static_cast<double>(clipped.first_frame) / sample_rate, clipped.first_channel + 1);
  const std::string what =
      HoldsExactSamples(stem_format)
          ? std::string(one ? ", and was" : ", and were") + " held there, as " +
                DescribeFormat(stem_format) + " holds nothing beyond it"
          : ", which the lossy " + DescribeFormat(stem_format) +
                " stems keep only for players that decode to floats";
  return std::to_string(clipped.count) + (one ? " sample" : " samples") + " of the stems of " +
         Quoted(input) + " went beyond full scale" + what + first +
         ": the stems add up to the input only " + Within(sum_error);
}

std::string ClipWarning(const std::string& output, const ClipTally& clipped, int sample_rate) {
  char text[512];
  std::snprintf(text, sizeof text,
                "%lld sample%s of %s went beyond full scale and %s held there (the first at "
                "%.6f s, channel %d); lower --output-gain, or write --format float",
                static_cast<long long>(clipped.count), clipped.count == 1 ? "" : "s",
                Quoted(output).c_str(), clipped.count == 1 ? "was" : "were",
                static_cast<double>(clipped.first_frame) / sample_rate, clipped.first_channel + 1);
  return text;
}

}  // namespace

// The order matters: the format is chosen from the input's header, the fit from both formats, and
// the paths from the extension that goes with the format. The overwrite checks come last because
// they need the finished paths.
PlannedSplit PlanSplit(const SplitJob& job, const SplitOptions& options) {
  PlannedSplit plan;
  plan.job = job;
  const bool from_stdin = job.input == kStandardInput;
  plan.display_name = from_stdin ? "standard input" : job.input;
  std::unique_ptr<AudioReader> reader = from_stdin
                                            ? std::make_unique<AudioReader>(STDIN_FILENO, plan.display_name)
                                            : std::make_unique<AudioReader>(job.input);
  plan.info = reader->Info();
  plan.stated_frames = reader->StatedFrames();
  plan.stem_format = ChooseStemFormat(plan.info, options.stem_format);
  plan.fit = FitOf(plan.stem_format.format, plan.info.format);
  StemAcceptance accepted;
  accepted.clipping = options.allow_clipping;
  accepted.fewer_bits = options.allow_fewer_bits;
  accepted.dither = options.dither;
  // The input's stated peak is looked up only where its samples may lie beyond full scale; for
  // other inputs no peak is handed over.
  CheckStemFit(plan.display_name, plan.info,
               plan.fit.input_unbounded ? StatedPeak(reader->Handle(), plan.info.channels)
                                        : std::nullopt,
               plan.stem_format.format, accepted);
  // Dither that was asked for is dropped when the stems keep all the input's bits, since nothing
  // is rounded then.
  plan.dither = options.dither && plan.fit.fewer_bits;
  // A shaped file that clips is written with a warning, as it always was.
  plan.stop_at_clip = !options.allow_clipping && !options.shape;
  // The stems keep the input's rate and channel count and differ only in format, so this asks
  // about exactly the combination that will be written.
  SF_INFO stems = plan.info;
  stems.format = plan.stem_format.format;
  if (!CanWriteFormat(stems)) {
    throw SplitError("libsndfile cannot write " + DescribeFormat(stems.format) + " files, so " +
                     Quoted(plan.display_name) + " cannot be split into its format");
  }
  const std::string name = from_stdin ? options.stdin_name : job.input;
  std::string extension = plan.stem_format.extension;
  // For a named file an empty extension is passed on as it is; for standard input it is filled in
  // from the input's format.
  if (extension.empty() && from_stdin) extension = reader->DefaultExtension();
  // Output from standard input goes to the current folder unless one is given.
  plan.paths = MakeStemPaths(name, from_stdin && job.output_folder.empty() ? "." : job.output_folder,
                             reader->DefaultExtension(), extension);
  plan.plot_file = options.plot_file;
  plan.outputs = options.shape ? std::vector<std::string>{plan.paths.shaped}
                               : std::vector<std::string>{plan.paths.transient, plan.paths.sustain};

  // Standard input has no path to compare with, so these checks apply to named inputs only.
  if (!from_stdin) {
    for (const std::string& output : plan.outputs) RefuseOverwrite(job.input, output);
  }
  if (!plan.plot_file.empty()) {
    if (!from_stdin) RefuseOverwrite(job.input, plan.plot_file);
    // The plot is committed along with the audio files, so sharing a name with one of them would
    // leave just one of the two.
    for (const std::string& output : plan.outputs) {
      if (IsSameFile(output, plan.plot_file)) {
        throw SplitError("--plot " + plan.plot_file + " would overwrite " +
                         (options.shape ? "the shaped file" : "a stem"));
      }
    }
  }
  // A stream is read once: the reader that read its header reads the rest.
  if (from_stdin || reader->IsStream()) plan.reader = std::move(reader);
  // For a regular file the reader closes here, and RunPlannedSplit opens the path again; a plan in
  // waiting then holds no open file.
  return plan;
}

std::vector<std::string> ExistingOutputs(const PlannedSplit& plan) {
  std::vector<std::string> existing;
  std::vector<std::string> paths = plan.outputs;
  paths.push_back(plan.plot_file);
  for (const std::string& path : paths) {
    struct stat status {};
    // lstat looks at the name itself, so a symbolic link counts as existing even when its target
    // is gone. The plot's path is empty when no plot was asked for.
    if (!path.empty() && lstat(path.c_str(), &status) == 0) existing.push_back(path);
  }
  return existing;
}

// Takes the reader out of the plan, so the plan of a stream can be run only once. Failures are
// thrown and can leave the outcome partly filled in; its ok flag tells whether it is complete.
void RunPlannedSplit(PlannedSplit& plan, const SplitContext& context,
                     std::atomic<int64_t>& written_frames, SplitOutcome& outcome) {
  std::unique_ptr<AudioReader> reader = std::move(plan.reader);
  if (!reader) reader = std::make_unique<AudioReader>(plan.job.input);
  outcome.input_format = reader->Format();
  outcome.stem_format = plan.stem_format.format;
  outcome.channels = reader->Channels();
  outcome.sample_rate = reader->SampleRate();
  outcome.paths = plan.paths;
  outcome.shaped = context.setup.parts == 1;
  outcome.linked = context.setup.linked;
  outcome.link_amount = context.setup.link_amount;
  if (!plan.stem_format.note.empty()) {
    outcome.notes.push_back(Quoted(plan.display_name) + " is in " + plan.stem_format.note);
  }

  // Every file exists only under a temporary name until the whole input is split.
  std::vector<std::unique_ptr<PendingFile>> output_files;
  // Declared before the writers and so destroyed after them: a writer works through the descriptor
  // of its pending file and does not own it.
  for (const std::string& path : plan.outputs) output_files.push_back(std::make_unique<PendingFile>(path));
  std::optional<PendingFile> plot_file;
  if (!plan.plot_file.empty()) plot_file.emplace(plan.plot_file);

  SF_INFO stems = reader->Info();
  stems.format = plan.stem_format.format;
  std::vector<std::unique_ptr<AudioWriter>> writers;
  RenderTargets targets;
  for (size_t i = 0; i < plan.outputs.size(); ++i) {
    writers.push_back(std::make_unique<AudioWriter>(output_files[i]->Descriptor(), plan.outputs[i], stems));
    // The text is set before any audio is written, while libsndfile can still place it ahead of
    // the samples.
    writers.back()->CopyStrings(*reader);
    targets.outputs.push_back(writers.back().get());
  }

  std::vector<WaveformSummary> input_summary;
  std::vector<std::vector<WaveformSummary>> output_summaries;
  const StemStorage storage(stems.format, plan.dither);
  targets.input = reader.get();
  targets.storage = &storage;
  // The summaries are gathered during the render, as the input may be a stream that cannot be read
  // again for the plot.
  if (plot_file) {
    targets.input_summary = &input_summary;
    targets.output_summaries = &output_summaries;
  }
  targets.written_frames = &written_frames;
  targets.channel_threads = context.channel_threads;
  // The notes of stems that cannot add up exactly say within how much.
  targets.statistics = context.statistics || !plan.fit.Exact();
  targets.stop_at_clip = plan.stop_at_clip;
  // Lossy stems are measured decoded, against the input as split.
  std::optional<PendingFile> input_copy_file;
  std::unique_ptr<AudioWriter> input_copy;
  if (plan.fit.lossy) {
    // The input is copied while it is rendered, because a stream cannot be read twice. The copy is
    // left out of the list given to CommitAll, so it never gets a final name.
    input_copy_file.emplace(plan.outputs[0] + ".input");
    SF_INFO copy = reader->Info();
    const int precision = copy.format & SF_FORMAT_SUBMASK;
    // W64 has 64-bit sizes, so a long input fits. A float holds 24 significant bits, enough for 16
    // and 24 bit PCM exactly, but 32 bit PCM and double input need doubles.
    copy.format = SF_FORMAT_W64 |
                  (precision == SF_FORMAT_PCM_32 || precision == SF_FORMAT_DOUBLE ? SF_FORMAT_DOUBLE
                                                                                  : SF_FORMAT_FLOAT);
    input_copy = std::make_unique<AudioWriter>(input_copy_file->Descriptor(),
                                               input_copy_file->TemporaryPath(), copy);
    targets.input_copy = input_copy.get();
  }
  targets.cancelled = [] { return Interrupted(); };

  RenderResult rendered;
  try {
    rendered = RenderSplit(context.setup, context.block_frames, targets);
  } catch (const ClippedStems& clipped) {
    // The renderer knows only frame and channel; here the refusal gets the input's name, the
    // format and the time in seconds. No output has its final name at this point.
    throw SplitError(ClippingRefusal(plan.display_name, stems.format,
                                     static_cast<double>(clipped.First().first_frame) /
                                         reader->SampleRate(),
                                     clipped.First().first_channel));
  }
  outcome.frames = rendered.frames;
  outcome.statistics = rendered.statistics;
  outcome.clipped = rendered.clipped.count;
  outcome.lossy = plan.fit.lossy;
  outcome.dithered = plan.dither;

  // Closing flushes the buffers and finishes the headers, and throws if any write failed. It must
  // come before the files are decoded for measuring and before they are renamed.
  for (const auto& writer : writers) writer->Close();
  if (input_copy) {
    input_copy->Close();
    std::vector<std::string> written;
    for (const auto& file : output_files) written.push_back(file->TemporaryPath());
    // The files are read under their temporary names, as they have no others yet. Only the four
    // figures below are replaced by decoded ones; the rest of the statistics stay as rendered.
    const StemStatistics decoded = MeasureDecoded(input_copy_file->TemporaryPath(), written);
    outcome.statistics.peak = decoded.peak;
    outcome.statistics.energy = decoded.energy;
    outcome.statistics.samples = decoded.samples;
    outcome.statistics.largest_sum_error = decoded.largest_sum_error;
  }
  if (plot_file) {
    WriteAll(*plot_file, PlotOf(FileNameOf(plan.display_name), input_summary, output_summaries,
                                reader->SampleRate()));
  }
  // The last look at the interrupt flag: a signal up to here leaves no output behind under its
  // final name, and a later one no longer stops the commit.
  if (Interrupted()) throw SplitError("interrupted", InterruptExitCode());

  std::vector<PendingFile*> outputs;
  for (const auto& file : output_files) outputs.push_back(file.get());
  // The plot goes last because CommitAll locks the folder of the first file, which has to be the
  // stems' folder.
  if (plot_file) outputs.push_back(&*plot_file);
  CommitAll(outputs);
  // Asked only after the commit, when each file has taken its final name.
  for (PendingFile* file : outputs) {
    if (file->Replaced()) outcome.replaced.push_back(file->FinalPath());
  }
  outcome.plot_file = plan.plot_file;

  if (rendered.non_finite.count > 0) {
    // Not an error: the stems are complete, but the user should know.
    outcome.warnings.push_back(
        NonFiniteWarning(plan.display_name, rendered.non_finite, reader->SampleRate()));
  }
  // Read after the decoded figures are in place, so for lossy stems every message below gives the
  // error of the decoded files.
  const double sum_error = outcome.statistics.largest_sum_error;
  if (rendered.clipped.count > 0) {
    outcome.warnings.push_back(
        outcome.shaped ? ClipWarning(plan.outputs[0], rendered.clipped, reader->SampleRate())
                       : StemClipWarning(plan.display_name, stems.format, rendered.clipped,
                                         sum_error, reader->SampleRate()));
  }
  // The error bound covers the rounding, and the dither where it is on. For a shaped file no sum
  // is mentioned, since one output is not meant to add up to the input.
  if (plan.fit.fewer_bits) {
    const std::string rounding = " of " + Quoted(plan.display_name) + (outcome.shaped ? " rounds" : " round") +
                                 " its " + SampleKind(reader->Format()) + " samples" +
                                 (plan.dither ? " with TPDF dither" : "");
    outcome.notes.push_back("the " + SampleKind(stems.format) +
                            (outcome.shaped ? " shaped file" + rounding
                                            : " stems" + rounding + ": they add up to the input " +
                                                  Within(sum_error)));
  }
  if (plan.fit.lossy) {
    outcome.notes.push_back(
        "the " + DescribeFormat(stems.format) + (outcome.shaped ? " shaped file" : " stems") +
        " of " + Quoted(plan.display_name) + (outcome.shaped ? " is" : " are") +
        " lossy: decoded, " +
        (outcome.shaped ? "it differs from the input " + Within(sum_error)
                        : "they add up to the input " + Within(sum_error) +
                              " (a lossless --type gives stems that add up)"));
  }
  // An unknown length is -1 and so never exceeds the frames rendered, which keeps the warning to
  // headers that promise more than was read.
  if (plan.stated_frames > rendered.frames) {
    outcome.warnings.push_back(TruncationWarning(plan.display_name, rendered.frames,
                                                 plan.stated_frames, reader->SampleRate(),
                                                 reader->EndReason()));
  }
  // An input that gave no frames gets no such warning, as there is no length to report.
  if (reader->LengthUnstated() && rendered.frames > 0) {
    outcome.warnings.push_back(
        UnstatedLengthWarning(plan.display_name, rendered.frames, reader->SampleRate()));
  }
  // Set last, so that an exception anywhere above leaves the flag as the caller passed it in.
  outcome.ok = true;
}

}  // namespace split
