/*
 * Runs the command from its arguments to its exit status: it reads the options, then prints what
 * was asked for or plans, checks and splits the inputs. Planning settles the refusals before a
 * folder is made or a worker starts, and an input that cannot be planned is reported and left out
 * while the others go on. Workers draw plans from a shared counter, fill separate outcomes and
 * print through one lock shared with the progress thread. The outcomes, the interrupt flag and
 * earlier failures decide the status; standard output is flushed last, so that a failed write can
 * still change it.
 */
#include "tools/brindle-split/SplitCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "BrindleVersion.h"
#include "framework/plug/IPlugBase.h"
#include "tools/brindle-split/ChannelWorkers.h"
#include "tools/brindle-split/EffectCatalogue.h"
#include "tools/brindle-split/EffectRunner.h"
#include "tools/brindle-split/EffectSetup.h"
#include "tools/brindle-split/FileSplit.h"
#include "tools/brindle-split/HelpText.h"
#include "tools/brindle-split/InputList.h"
#include "tools/brindle-split/InterruptFlag.h"
#include "tools/brindle-split/ProgressBar.h"
#include "tools/brindle-split/SplitError.h"
#include "tools/brindle-split/SplitOptions.h"
#include "tools/brindle-split/SplitReports.h"
#include "tools/brindle-split/StaleTemporaries.h"
#include "tools/brindle-split/StemPaths.h"

namespace split {
namespace {

// The exit status for arguments that cannot be used; a SplitError carries 1 unless told otherwise.
constexpr int kUsageError = 2;

// Creates `folder` and any missing parents; adds those it created to `created`.
void EnsureFolder(const std::string& folder, std::vector<std::string>& created) {
  struct stat status {};
  // stat follows symbolic links, so a link to a folder passes as one. A folder found here is not
  // added to `created` and is therefore not removed after a failed run.
  if (stat(folder.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) throw SplitError(Quoted(folder) + " is not a folder");
    return;
  }
  // Makes each prefix that ends at a slash, then the whole path: "a/b/c" gives "a", "a/b" and
  // "a/b/c". The search starts at 1 so that the leading slash of an absolute path yields no empty
  // part. When no slash is left, substr with npos takes the whole path and the loop ends after it.
  for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty()) {
      if (mkdir(part.c_str(), 0777) == 0) {
        // Parents are listed before their children, so that walking the list backwards removes the
        // innermost folder first. What was made before a later part fails stays listed.
        created.push_back(part);
      } else if (errno != EEXIST) {
        throw SplitError("cannot create the folder " + Quoted(part) + ": " + std::strerror(errno));
      }
    }
    if (slash == std::string::npos) break;
  }
  // EEXIST is accepted above, but mkdir also gives it for a plain file of that name, so the
  // finished path is checked once more.
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw SplitError("cannot create the folder " + Quoted(folder));
  }
}


// What the workers print, and the progress line, through one lock: a message
// clears the line first, and the next update draws it again.
class Console {
 public:
  // Progress is counted in milliseconds of audio, hence the sample rate of 1000: inputs with
  // different rates then add up on one scale.
  Console(bool progress, int64_t total_milliseconds)
      : bar_(stderr, progress, total_milliseconds, 1000.0) {}

  // The flush is done under the lock, so that a message is out before another thread can draw the
  // line again, even where both streams lead to the same terminal.
  void Print(std::FILE* stream, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    bar_.Finish();
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  }
  void Progress(int64_t done_milliseconds, const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    bar_.SetPrefix(prefix);
    bar_.Update(done_milliseconds);
  }
  void Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    bar_.Finish();
  }

 private:
  // Guards bar_, which does no locking of its own, and keeps the text of one Print in one piece.
  std::mutex mutex_;
  ProgressBar bar_;
};

std::string ErrorLine(const std::string& message) { return "brindle-split: " + message + "\n"; }

// Removes what killed runs left in the folders this run writes into, each
// folder once, and says so.
void RemoveStaleTemporariesOf(const std::vector<PlannedSplit>& plans, bool quiet) {
  // Folders are told apart by device and inode, so that two spellings of one folder, or a link to
  // it, count once.
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const PlannedSplit& plan : plans) {
    // A plot may lie in another folder than the stems. Without a plot the second entry is empty
    // and passed over, as is a folder that stat cannot reach.
    for (const std::string& folder : {plan.paths.folder, plan.plot_file.empty() ? std::string()
                                                                               : FolderOf(plan.plot_file)}) {
      struct stat status {};
      if (folder.empty() || stat(folder.c_str(), &status) != 0) continue;
      if (!seen.insert({status.st_dev, status.st_ino}).second) continue;
      for (const std::string& path : RemoveStaleTemporaries(folder)) {
        // Quiet drops the note, not the removal, which the call in the loop's head has already
        // done.
        if (quiet) continue;
        std::fputs(ErrorLine("note: removed " + Quoted(path) +
                             ", an unfinished file of an earlier run that was killed")
                       .c_str(),
                   stderr);
      }
    }
  }
}

// The settings every effect instance starts from, as the effect holds them.
std::string EffectiveSettings(const SplitOptions& options, const EffectCatalogue& catalogue,
                              const EffectSetup& setup, size_t inputs, int workers,
                              int channel_threads) {
  const PluginCatalogue& plugin = catalogue.For(options.Role());
  // The values are read back from a short-lived instance instead of being copied from the options,
  // so the listing shows what the plug-in holds after taking them. It runs at 48000 Hz whatever
  // the inputs have. The setup must hold the pair plug-in when linked and the single one
  // otherwise, as the pointer is followed unchecked.
  EffectRunner probe(setup.linked ? *setup.pair : *setup.single,
                     setup.linked ? setup.pair_settings : setup.single_settings, 48000.0,
                     options.block_frames);
  std::string text = "settings:";
  if (options.preset) text += " preset \"" + plugin.presets[static_cast<size_t>(*options.preset)] + "\";";
  for (const ParameterInfo& info : plugin.parameters) {
    const plug::PlugParameter* parameter = probe.Plug().ParameterAt(info.index);
    if (parameter == nullptr) continue;
    text += " " + info.option + " " + FormatPlainValue(info, parameter->CurrentValue()) +
            (info.unit.empty() || info.unit == "-" ? "" : " " + info.unit) + ",";
  }
  // Replaces the last character, which is the comma after the last parameter, the semicolon after
  // the preset if no parameter followed, or the colon if nothing did.
  text.back() = '\n';
  // For 3 inputs, 2 workers and 1 channel thread this reads "run: 3 inputs, 2 at a time, 1 thread
  // for the channels of each; ...".
  text += "run: " + std::to_string(inputs) + " input" + (inputs == 1 ? "" : "s") + ", " +
          std::to_string(workers) + " at a time, " + std::to_string(channel_threads) +
          " thread" + (channel_threads == 1 ? "" : "s") + " for the channels of each; blocks of " +
          std::to_string(options.block_frames) + " frames\n";
  return text;
}

// Splits the planned inputs, `workers` at a time, with one progress line for all.
void RunAll(std::vector<PlannedSplit>& plans, std::vector<SplitOutcome>& outcomes,
            const SplitOptions& options, const SplitContext& context, int workers) {
  int64_t total_milliseconds = 0;
  for (const PlannedSplit& plan : plans) {
    // 441000 frames at 44100 Hz add 10000 ms. An input whose length is not stated adds nothing,
    // and a total of zero means no bar. The sample rate must not be zero, here or in the progress
    // thread.
    if (plan.stated_frames > 0) total_milliseconds += plan.stated_frames * 1000 / plan.info.samplerate;
  }
  Console console(WantProgressBar(options.quiet, isatty(STDERR_FILENO) != 0, total_milliseconds,
                                  1000.0),
                  total_milliseconds);
  // One counter for each plan, in frames of that input: its worker's split advances it while the
  // progress thread reads it, so it is atomic. The vector gets its final size at once because
  // atomics cannot be moved.
  std::vector<std::atomic<int64_t>> written(plans.size());
  // The index of the next plan to hand out; fetch_add gives an index to one worker alone.
  std::atomic<size_t> next{0};
  std::atomic<int> finished{0};

  // Gathers all that is said about one input into at most one Print for each stream, so that lines
  // of inputs finishing together do not mix within a stream. Quiet drops notes and the human
  // summary but keeps warnings and errors; the JSON summary is printed regardless, for failed
  // inputs too.
  const auto report = [&](SplitOutcome& outcome) {
    std::string out;
    std::string err;
    if (!options.quiet) {
      for (const std::string& note : outcome.notes) err += ErrorLine("note: " + note);
    }
    for (const std::string& warning : outcome.warnings) err += ErrorLine("warning: " + warning);
    if (!outcome.ok) err += ErrorLine(outcome.error);
    if (options.json) {
      out = JsonSummary(outcome) + "\n";
    } else if (outcome.ok && !options.quiet) {
      out = HumanSummary(outcome, options.verbose);
    }
    if (!err.empty()) console.Print(stderr, err);
    if (!out.empty()) console.Print(stdout, out);
  };
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < plans.size();) {
      // An interrupt keeps further inputs from starting; one already running is left to
      // RunPlannedSplit.
      if (Interrupted()) break;
      SplitOutcome& outcome = outcomes[i];
      // Exceptions have to end here: one that left a thread's function would end the process
      // through std::terminate, and the other inputs would be lost with it.
      try {
        RunPlannedSplit(plans[i], context, written[i], outcome);
      } catch (const SplitError& error) {
        outcome.ok = false;
        outcome.error = error.what();
      } catch (const std::exception& error) {
        outcome.ok = false;
        outcome.error = std::string("unexpected failure: ") + error.what();
      }
      // An interrupted input is no failure of its own; the run says so once.
      if (!(Interrupted() && !outcome.ok)) report(outcome);
      // Failed and interrupted inputs count as well, so the prefix tells how many were dealt with,
      // not how many succeeded.
      finished.fetch_add(1);
    }
  };

  std::vector<std::thread> threads;
  for (int w = 1; w < workers; ++w) threads.emplace_back(work);
  std::mutex done_mutex;
  std::condition_variable done_signal;
  bool done = false;
  // The last worker is the calling thread; another draws the progress line.
  std::thread progress([&] {
    std::unique_lock<std::mutex> lock(done_mutex);
    // Draws before it waits, so that even a run shorter than 100 ms is drawn once. The wait gives
    // up the lock while it sleeps and tests `done` with the lock held.
    do {
      int64_t milliseconds = 0;
      for (size_t i = 0; i < plans.size(); ++i) {
        // Converted input by input before adding, since frames of different rates cannot be
        // summed.
        milliseconds += written[i].load() * 1000 / plans[i].info.samplerate;
      }
      console.Progress(milliseconds, plans.size() > 1 ? std::to_string(finished.load()) + "/" +
                                                            std::to_string(plans.size()) + " files"
                                                      : "");
    } while (!done_signal.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; }));
  });
  work();
  // The workers are joined before `done` is set, so the line goes on being drawn until the last
  // input is through.
  for (std::thread& thread : threads) thread.join();
  {
    // Set under the mutex the progress thread waits with. Otherwise the notification could fall
    // between its test and its sleep, and it would sleep out its 100 ms.
    std::lock_guard<std::mutex> lock(done_mutex);
    done = true;
  }
  done_signal.notify_all();
  // Joined before the line is cleared, or a late draw could put it back.
  progress.join();
  console.Finish();
}

// Answers 0 when the inputs were split or skipped, 1 when one failed or -n met an existing file,
// and the interrupt's own code when a stop left planned inputs undone.
int Split(const SplitOptions& options, const EffectCatalogue& catalogue) {
  SplitContext context;
  context.setup = MakeEffectSetup(options);
  bool failed = false;
  // For inputs that fail before a worker has them. It marks the run as failed without stopping it,
  // and with --json gives the input a summary of its own, as the workers do.
  const auto fail = [&](const std::string& input, const std::string& message) {
    failed = true;
    std::fputs(ErrorLine(message).c_str(), stderr);
    if (options.json) {
      SplitOutcome outcome;
      outcome.input = input;
      outcome.error = message;
      std::fputs((JsonSummary(outcome) + "\n").c_str(), stdout);
    }
  };

  const InputList list = ListInputs(options);
  for (const InputError& error : list.errors) fail(error.input, error.message);
  if (!options.quiet) {
    for (const std::string& note : list.notes) std::fputs(ErrorLine("note: " + note).c_str(), stderr);
  }
  if (options.verbose) {
    for (const std::string& note : list.skipped) std::fputs(ErrorLine("note: " + note).c_str(), stderr);
  }

  // Everything that can be known before any work: headers, names, formats.
  std::vector<PlannedSplit> plans;
  // Outputs and inputs by what they are, not how they are spelled.
  std::map<std::string, std::string> claimed;  // output's entry -> input
  std::map<std::string, std::string> inputs;   // input's file -> its path
  // All inputs are entered before the first is planned, so that an output is also checked against
  // inputs further down the list.
  for (const SplitJob& job : list.jobs) {
    if (job.input != kStandardInput) inputs.emplace(FileIdentity(job.input), job.input);
  }
  // Without this entry, an output path whose identity is empty matches no input.
  inputs.erase("");
  for (const SplitJob& job : list.jobs) {
    try {
      PlannedSplit plan = PlanSplit(job, options);
      std::vector<std::string> written = plan.outputs;
      // The plot is a written file too and must not land on an input.
      if (!plan.plot_file.empty()) written.push_back(plan.plot_file);
      for (const std::string& path : written) {
        const auto input = inputs.find(FileIdentity(path));
        if (input != inputs.end()) {
          throw SplitError(Quoted(plan.display_name) + " would write over the input " +
                           Quoted(input->second) + "; choose another folder with -o");
        }
      }
      for (const std::string& path : plan.outputs) {
        // emplace leaves an earlier claim in place and `it` points to it, so the message can name
        // the other input. Of two inputs aiming at one stem the first keeps it and the second is
        // refused.
        const auto [it, fresh] = claimed.emplace(EntryIdentity(path), plan.display_name);
        if (!fresh) {
          throw SplitError(Quoted(plan.display_name) + " would write " + Quoted(path) +
                           ", as " + Quoted(it->second) + " does; split them into other folders");
        }
      }
      plans.push_back(std::move(plan));
    } catch (const SplitError& error) {
      // Stopped while reading a stream: the run says so once, at its end.
      if (Interrupted()) break;
      fail(job.input == kStandardInput ? "standard input" : job.input, error.what());
    }
  }

  if (options.skip_existing) {
    std::vector<PlannedSplit> free;
    for (PlannedSplit& plan : plans) {
      // One existing output is enough to leave the whole input out, and that does not count as a
      // failure. The JSON record is printed even when quiet.
      const std::vector<std::string> existing = ExistingOutputs(plan);
      if (existing.empty()) {
        free.push_back(std::move(plan));
      } else if (options.json) {
        std::fputs((JsonSkipped(plan.display_name, existing) + "\n").c_str(), stdout);
      } else if (!options.quiet) {
        std::fputs(HumanSkipped(plan.display_name, existing).c_str(), stdout);
      }
    }
    plans = std::move(free);
  }

  if (options.no_clobber) {
    // Gathers the conflicts of all plans first, so that the user sees them in one go. Returning
    // here comes before any folder is made.
    std::string existing;
    for (const PlannedSplit& plan : plans) {
      for (const std::string& path : ExistingOutputs(plan)) {
        existing += ErrorLine(Quoted(path) + " exists; -n replaces nothing, so nothing was split");
      }
    }
    if (!existing.empty()) {
      std::fputs(existing.c_str(), stderr);
      return 1;
    }
  }

  // The stems' folders; those made here go again if the run leaves them empty.
  std::vector<std::string> created;
  std::vector<PlannedSplit> ready;
  for (PlannedSplit& plan : plans) {
    try {
      // Done before the plan is moved, so that the handler below can still read its name. Without
      // an output folder given, none is created.
      if (!plan.job.output_folder.empty()) EnsureFolder(plan.paths.folder, created);
      ready.push_back(std::move(plan));
    } catch (const SplitError& error) {
      fail(plan.display_name, error.what());
    }
  }

  // Must come before the workers start writing temporaries of their own into these folders.
  RemoveStaleTemporariesOf(ready, options.quiet);

  std::vector<SplitOutcome> outcomes(ready.size());
  // Named in advance, so that an outcome has its input's name however early the split fails.
  for (size_t i = 0; i < ready.size(); ++i) outcomes[i].input = ready[i].display_name;
  // -j bounds the threads in all: inputs at a time, then channels of each.
  const int threads = options.jobs > 0 ? options.jobs : AvailableCores();
  // 8 threads and 3 inputs give 3 workers with 8 / 3 = 2 channel threads each; 8 threads and 20
  // inputs give 8 workers with 1 each. The outer max keeps the divisor below at 1 when no input is
  // left.
  const int workers = std::max(1, std::min<int>(threads, static_cast<int>(ready.size())));
  context.block_frames = options.block_frames;
  context.channel_threads = std::max(1, threads / workers);
  context.statistics = options.json || options.verbose;
  if (options.verbose && !ready.empty()) {
    // Standard output is the scripts' with --json.
    std::FILE* stream = options.json ? stderr : stdout;
    std::fputs(EffectiveSettings(options, catalogue, context.setup, ready.size(), workers,
                                 context.channel_threads)
                   .c_str(),
               stream);
    std::fflush(stream);
  }
  // The effect's tables live while an instance holds them: instances kept
  // through a batch whose inputs queue up save each input after the first
  // from building them again. Made beside the first inputs, not before them.
  std::vector<std::unique_ptr<EffectRunner>> table_keepers;
  std::thread keeping;
  if (static_cast<size_t>(workers) < ready.size()) {
    // The rate is copied before the thread starts, so the thread does not read `ready` while
    // RunAll works on it. Until the join, table_keepers belongs to this thread alone.
    keeping = std::thread([&, rate = static_cast<double>(ready.front().info.samplerate)] {
      try {
        const EffectSetup& setup = context.setup;
        if (setup.linked && setup.pair != nullptr) {
          table_keepers.push_back(
              std::make_unique<EffectRunner>(*setup.pair, setup.pair_settings, rate, options.block_frames));
        }
        if (setup.single != nullptr) {
          table_keepers.push_back(std::make_unique<EffectRunner>(*setup.single, setup.single_settings,
                                                                 rate, options.block_frames));
        }
      } catch (...) {
        // Only a saving: the inputs' own instances report what went wrong.
      }
    });
  }
  if (!ready.empty()) RunAll(ready, outcomes, options, context, workers);
  // Joined before the keepers are cleared, as the thread may still be adding to them. It is not
  // joinable when it was never started.
  if (keeping.joinable()) keeping.join();
  table_keepers.clear();
  bool all_done = true;
  for (const SplitOutcome& outcome : outcomes) all_done = all_done && outcome.ok;
  failed = failed || !all_done;
  // A stop asked for once every input was done (as the last files were renamed)
  // stopped nothing: the run ends as it would have without it.
  const bool stopped = Interrupted() && !all_done;

  if (stopped) std::fputs(ErrorLine("interrupted").c_str(), stderr);
  if (failed || stopped) {
    // Innermost folders go first. rmdir refuses a folder that is not empty, so those holding
    // finished stems stay.
    for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(it->c_str());
  }
  if (stopped) return InterruptExitCode();
  return failed ? 1 : 0;
}

// The catalogue comes before the parse because the options and their ranges are built from it.
// When several are given, help wins over the version and the version over the parameter list.
int Run(const std::vector<std::string>& args) {
  InstallInterruptHandlers();
  const EffectCatalogue catalogue = ModuleCatalogue();
  const ParseResult parsed = ParseSplitOptions(args, catalogue);
  if (!parsed.ok) throw SplitError(parsed.error, kUsageError);
  if (parsed.options.show_help) {
    std::fputs(UsageText(catalogue).c_str(), stdout);
  } else if (parsed.options.show_version) {
    std::fputs("brindle-split " BRINDLE_VERSION_STRING "\n", stdout);
  } else if (parsed.options.list_params) {
    const PluginCatalogue& plugin = catalogue.For(parsed.options.Role());
    std::fputs((parsed.options.json ? ParameterJson(plugin) : ParameterTable(plugin)).c_str(), stdout);
  } else {
    return Split(parsed.options, catalogue);
  }
  return 0;
}

// What was printed must have reached standard output (a full disk, a closed
// pipe): a script reading it would otherwise take a cut summary for the whole.
int CheckStandardOutput(int status) {
  // Flushing brings out errors of text still in the buffer, while ferror remembers a write that
  // failed earlier. By then errno may be 0, so EIO stands in for it. A status that already tells
  // of a failure is kept.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int error = errno;
  std::fprintf(stderr, "brindle-split: cannot write to standard output: %s\n",
               std::strerror(error != 0 ? error : EIO));
  return status == 0 ? 1 : status;
}

}  // namespace

int RunSplitCommand(const std::vector<std::string>& args) {
  try {
    return CheckStandardOutput(Run(args));
  } catch (const SplitError& error) {
    // Summaries already printed go out before the error line, which keeps their order where both
    // streams share a terminal.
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
