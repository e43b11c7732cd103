#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP: the handler only sets a flag and writes to a pipe that the
// event loop watches, so waits end at once and the command winds down in its own time.
// A second signal while the first is being handled ends the process the default way.
namespace cli {

void InstallInterruptHandler();
bool Interrupted();
// The signal that stopped the command; 0 when none came.
int InterruptSignal();
// A failing status becomes the shell's 128 + signal (130 for SIGINT, 143 for SIGTERM,
// 129 for SIGHUP) once a signal stopped the command; success stays success.
int InterruptedExitStatus(int status);
// The read end of the wake-up pipe, for code that waits in poll() outside the event loop;
// -1 before installation.
int InterruptFd();
// For tests in one process.
void ClearInterrupt();

}  // namespace cli
