#pragma once
// Ctrl-C (SIGINT) and SIGTERM: the handler only sets a flag and writes to a pipe that the
// event loop watches, so waits end at once and the command winds down in its own time.
// A second signal while the first is being handled ends the process the default way.
namespace cli {

void InstallInterruptHandler();
bool Interrupted();
// The read end of the wake-up pipe, for code that waits in poll() outside the event loop;
// -1 before installation.
int InterruptFd();
// For tests in one process.
void ClearInterrupt();

}  // namespace cli
