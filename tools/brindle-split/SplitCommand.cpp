#include "tools/brindle-split/SplitCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "effect/Brindle.h"
#include "framework/plug/IPlugBase.h"
#include "tools/brindle-split/AudioFile.h"
#include "tools/brindle-split/EffectCatalogue.h"
#include "tools/brindle-split/HelpText.h"
#include "tools/brindle-split/InterruptFlag.h"
#include "tools/brindle-split/PendingFile.h"
#include "tools/brindle-split/ProgressBar.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/SplitOptions.h"
#include "tools/brindle-split/SplitRenderer.h"
#include "tools/brindle-split/StemPaths.h"
#include "tools/brindle-split/SvgPlot.h"
#include "tools/brindle-split/WaveformSummary.h"

namespace split {
namespace {

constexpr int kUsageError = 2;

// Creates `folder` and any missing parents.
void EnsureFolder(const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) throw SplitError(Quoted(folder) + " is not a folder");
    return;
  }
  for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      throw SplitError("cannot create the folder " + Quoted(part) + ": " + std::strerror(errno));
    }
    if (slash == std::string::npos) break;
  }
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw SplitError("cannot create the folder " + Quoted(folder));
  }
}

void RefuseOverwrite(const std::string& input, const std::string& output) {
  if (IsSameFile(input, output)) {
    throw SplitError("writing " + Quoted(output) +
                     " would overwrite the input; choose another folder with -o");
  }
}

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

EffectCatalogue ProbeCatalogue() {
  const std::unique_ptr<plug::IPlugBase> probe = std::make_unique<Brindle>();
  return CatalogueFromPlug(*probe);
}

// Refuses names that would replace the input (or the plot a stem), and makes
// the output folder.
void PrepareOutputs(const SplitOptions& options, const StemPaths& paths) {
  RefuseOverwrite(options.input, paths.transient);
  RefuseOverwrite(options.input, paths.sustain);
  if (!options.plot_file.empty()) {
    RefuseOverwrite(options.input, options.plot_file);
    if (IsSameFile(paths.transient, options.plot_file) ||
        IsSameFile(paths.sustain, options.plot_file)) {
      throw SplitError("--plot " + options.plot_file + " would overwrite a stem");
    }
  }
  if (!options.output_folder.empty()) EnsureFolder(options.output_folder);
}

// Gives every file its final name, or none of them.
void CommitAll(const std::vector<PendingFile*>& files) {
  try {
    for (PendingFile* file : files) file->Commit();
  } catch (...) {
    for (PendingFile* file : files) file->Withdraw();
    throw;
  }
}

void WarnAboutNonFinite(const std::string& input, const NonFiniteTally& bad, int sample_rate) {
  if (bad.count == 0) return;
  // Not an error: the stems are complete, but the user should know.
  const char* verb = bad.count == 1 ? "was" : "were";
  std::fprintf(stderr,
               "brindle-split: warning: %lld sample%s of %s %s not a finite number and %s read "
               "as silence (the first at %.6f s, channel %d)\n",
               static_cast<long long>(bad.count), bad.count == 1 ? "" : "s", Quoted(input).c_str(),
               verb, verb, static_cast<double>(bad.first_frame) / sample_rate,
               bad.first_channel + 1);
}

void ReportWritten(const SplitOptions& options, const AudioReader& reader, const StemPaths& paths,
                   int64_t frames) {
  std::printf("split %s (%s; %d channel%s at %d Hz; %.2f s)\n", Quoted(options.input).c_str(),
              DescribeFormat(reader.Format()).c_str(), reader.Channels(),
              reader.Channels() == 1 ? "" : "s", reader.SampleRate(),
              static_cast<double>(frames) / reader.SampleRate());
  std::printf("  transient: %s\n", paths.transient.c_str());
  std::printf("  sustain:   %s\n", paths.sustain.c_str());
  if (!options.plot_file.empty()) std::printf("  plot:      %s\n", options.plot_file.c_str());
}

void Split(const SplitOptions& options) {
  AudioReader reader(options.input);
  if (!CanWriteFormat(reader.Info())) {
    throw SplitError("libsndfile cannot write " + DescribeFormat(reader.Format()) +
                     " files, so " + Quoted(options.input) + " cannot be split into its format");
  }
  const StemPaths paths =
      MakeStemPaths(options.input, options.output_folder, reader.DefaultExtension());
  PrepareOutputs(options, paths);

  // Every file exists only under a temporary name until the whole run has succeeded.
  PendingFile transient_file(paths.transient);
  PendingFile sustain_file(paths.sustain);
  std::optional<PendingFile> plot_file;
  if (!options.plot_file.empty()) plot_file.emplace(options.plot_file);

  AudioWriter transient_writer(transient_file.Descriptor(), paths.transient, reader.Info());
  AudioWriter sustain_writer(sustain_file.Descriptor(), paths.sustain, reader.Info());
  transient_writer.CopyStrings(reader);
  sustain_writer.CopyStrings(reader);

  WaveformSummary input_summary;
  WaveformSummary transient_summary;
  WaveformSummary sustain_summary;
  ProgressBar progress(stderr,
                       WantProgressBar(options.quiet, isatty(STDERR_FILENO) != 0, reader.Frames(),
                                       reader.SampleRate()),
                       reader.Frames(), reader.SampleRate());
  RenderTargets targets;
  targets.input = &reader;
  targets.transient = &transient_writer;
  targets.sustain = &sustain_writer;
  if (plot_file) {
    targets.input_summary = &input_summary;
    targets.transient_summary = &transient_summary;
    targets.sustain_summary = &sustain_summary;
  }
  targets.progress = &progress;
  targets.cancelled = [] { return Interrupted(); };

  EffectSettings settings;
  settings.preset = options.preset;
  settings.settings = options.settings;
  const RenderResult rendered = RenderSplit(settings, options.block_frames, targets);
  progress.Finish();

  transient_writer.Close();
  sustain_writer.Close();
  if (plot_file) {
    WriteAll(*plot_file, RenderSvgPlot(FileNameOf(options.input) + ": input and its two stems",
                                       {{"input", "#555555", &input_summary},
                                        {"transient (output 0)", "#d62728", &transient_summary},
                                        {"sustain (output 1)", "#1f77b4", &sustain_summary}},
                                       reader.SampleRate()));
  }
  if (Interrupted()) throw SplitError("interrupted", 130);

  std::vector<PendingFile*> outputs = {&transient_file, &sustain_file};
  if (plot_file) outputs.push_back(&*plot_file);
  CommitAll(outputs);

  WarnAboutNonFinite(options.input, rendered.non_finite, reader.SampleRate());
  if (!options.quiet) ReportWritten(options, reader, paths, rendered.frames);
}

int Run(const std::vector<std::string>& args) {
  InstallInterruptHandlers();
  const EffectCatalogue catalogue = ProbeCatalogue();
  const ParseResult parsed = ParseSplitOptions(args, catalogue);
  if (!parsed.ok) throw SplitError(parsed.error, kUsageError);
  if (parsed.options.show_help) {
    std::fputs(UsageText(catalogue).c_str(), stdout);
  } else if (parsed.options.list_params) {
    std::fputs(ParameterTable(catalogue).c_str(), stdout);
  } else {
    Split(parsed.options);
  }
  return 0;
}

}  // namespace

int RunSplitCommand(const std::vector<std::string>& args) {
  try {
    return Run(args);
  } catch (const SplitError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "brindle-split: %s\n", error.what());
    return error.ExitCode();
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "brindle-split: unexpected failure: %s\n", error.what());
    return 1;
  }
}

}  // namespace split
