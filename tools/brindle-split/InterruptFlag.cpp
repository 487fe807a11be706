#include "tools/brindle-split/InterruptFlag.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

#include "tools/brindle-split/UnfinishedFiles.h"

namespace split {
namespace {

// Lock-free, so safe to set from a signal handler.
std::atomic<int> first_signal{0};
std::atomic<bool> settling{false};
std::atomic<bool> settled{false};

static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

// Runs on whichever thread the signal reached; async-signal-safe calls only.
extern "C" void EndBySignal(int signal_number) {
  if (!settling.exchange(true)) {
    unfinished::SettleAllNow();
    settled.store(true);
  } else {
    // Another thread is removing the files; the process ends when it is done.
    while (!settled.load()) {
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  // Blocked while this handler runs: delivered, with the default action, on return.
  raise(signal_number);
}

// Runs on whichever thread the signal reached.
extern "C" void OnInterrupt(int signal_number) {
  int expected = 0;
  if (!first_signal.compare_exchange_strong(expected, signal_number) &&
      expected == signal_number) {
    EndBySignal(signal_number);
  }
}

// Whether the process was started with this signal ignored.
bool InheritedIgnored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Handle(int signal_number, void (*handler)(int)) {
  if (InheritedIgnored(signal_number)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallInterruptHandlers() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) Handle(signal_number, OnInterrupt);
  for (int signal_number : {SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                            SIGXCPU, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP}) {
    Handle(signal_number, EndBySignal);
  }
  // Linux's own, which end a process too.
#ifdef SIGIO
  Handle(SIGIO, EndBySignal);
#endif
#ifdef SIGPWR
  Handle(SIGPWR, EndBySignal);
#endif
#ifdef SIGSTKFLT
  Handle(SIGSTKFLT, EndBySignal);
#endif
  Handle(SIGXFSZ, SIG_IGN);
}

bool Interrupted() { return first_signal.load() != 0; }

int InterruptSignal() { return first_signal.load(); }

int InterruptExitCode() { return 128 + first_signal.load(); }

}  // namespace split
