#pragma once

namespace split {

// Catches SIGINT, SIGTERM and SIGHUP so that a render can stop between chunks
// and remove its unfinished files instead of dying with them in place.
void InstallInterruptHandlers();
bool Interrupted();

}  // namespace split
