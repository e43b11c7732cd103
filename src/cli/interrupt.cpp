#include "cli/interrupt.h"

#include "cli/wait.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>

namespace cli {
namespace {

volatile sig_atomic_t g_interrupted = 0;
int g_pipe[2] = {-1, -1};

void OnSignal(int signal_number) {
  if (g_interrupted) {
    // Asked twice: the user wants out now.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  g_interrupted = signal_number;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

void InstallInterruptHandler() {
  if (g_pipe[0] >= 0) return;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // A closed terminal or a dropped ssh session: stop as for Ctrl-C rather than die
  // mid-write with no word.
  ::sigaction(SIGHUP, &action, nullptr);
  if (QCoreApplication::instance() != nullptr) {
    // Wakes the event loop; the waits look at Interrupted() each time they wake.
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
      notifier->setEnabled(false);
      WakeWait();
    });
  }
}

bool Interrupted() { return g_interrupted != 0; }

int InterruptSignal() { return g_interrupted; }

int InterruptedExitStatus(int status) {
  if (g_interrupted == 0 || status == 0) return status;
  return 128 + g_interrupted;
}

int InterruptFd() { return g_pipe[0]; }

void ClearInterrupt() {
  g_interrupted = 0;
  char buffer[16];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace cli
