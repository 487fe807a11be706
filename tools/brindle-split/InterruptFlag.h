#pragma once

namespace split {

// Catches SIGINT, SIGTERM and SIGHUP so that a render can stop between chunks
// and remove its unfinished files instead of dying with them in place.
// Installed on the main thread before any other thread starts.
void InstallInterruptHandlers();
// Any thread may ask.
bool Interrupted();
// The signal that arrived first (0: none).
int InterruptSignal();
// 128 + that signal, as shells report a command a signal ended.
int InterruptExitCode();

}  // namespace split
