#pragma once

namespace split {

// How the tool meets signals, installed on the main thread before any other
// thread starts. Signals a caller had ignored (nohup, a shell's `trap '' X`)
// stay ignored.
//  - SIGINT, SIGTERM and SIGHUP ask for a stop: a render stops between chunks
//    and removes its unfinished files; the run exits with 128 + N. The same
//    signal again ends the process at once, as below.
//  - Every other signal whose default ends the process (SIGPIPE, SIGQUIT,
//    SIGUSR1/2, SIGALRM, SIGXCPU, SIGABRT, SIGSEGV, ...) removes the
//    unfinished files at once (see UnfinishedFiles.h) and ends the process
//    by that signal, so the exit status is what it would have been.
//  - SIGXFSZ (a file size limit) is ignored, so that a write past the limit
//    fails like one on a full disk and is reported for its input.
// Only SIGKILL (and SIGSTOP) cannot be met; a later run into the same folder
// removes what they left (see StaleTemporaries.h).
void InstallInterruptHandlers();
// Any thread may ask.
bool Interrupted();
// The signal that arrived first (0: none).
int InterruptSignal();
// 128 + that signal, as shells report a command a signal ended.
int InterruptExitCode();

}  // namespace split
