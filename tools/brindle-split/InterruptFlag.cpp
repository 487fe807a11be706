/*
 * Records the first stop signal in one atomic that the rest of the program polls; the handler
 * itself ends nothing.
 */
#include "tools/brindle-split/InterruptFlag.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace split {
namespace {

// Lock-free, so safe to set from a signal handler.
std::atomic<int> first_signal{0};

extern "C" void OnInterrupt(int signal_number) {
  int expected = 0;
  // The exchange succeeds only while the value is 0, so a later signal cannot change the exit
  // code.
  first_signal.compare_exchange_strong(expected, signal_number);
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

bool Interrupted() { return first_signal.load() != 0; }

int InterruptSignal() { return first_signal.load(); }

int InterruptExitCode() { return 128 + first_signal.load(); }

}  // namespace split
