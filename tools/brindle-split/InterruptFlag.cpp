#include "tools/brindle-split/InterruptFlag.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace split {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

}  // namespace split
