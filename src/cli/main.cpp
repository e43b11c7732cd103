// orvane: the room controller from the command line (see orvane --help).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "platform/file_bytes.h"

namespace {

// A closed standard descriptor would be taken by the next file opened, and results would
// land in it. A read-only /dev/null in its place makes writes to it fail, as they should.
void KeepStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int reserved = ::open("/dev/null", O_RDONLY);
    if (reserved >= 0 && reserved != fd) {
      ::dup2(reserved, fd);
      ::close(reserved);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardDescriptors();
  // A reader that went away (| head) must not end a restore halfway: a failed write is
  // an error the console remembers, told once the operation is over.
  ::signal(SIGPIPE, SIG_IGN);
  // The core runs on Qt Core's event loop; the tool takes no Qt options of its own.
  int qt_argc = 1;
  QCoreApplication application(qt_argc, argv);
  cli::InstallInterruptHandler();
  platform::SetReadInterruptFd(cli::InterruptFd());
  cli::Console console;
  return cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), console);
}
