// orvane: the room controller from the command line (see orvane --help).
#include <QCoreApplication>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/interrupt.h"

int main(int argc, char** argv) {
  // The core runs on Qt Core's event loop; the tool takes no Qt options of its own.
  int qt_argc = 1;
  QCoreApplication application(qt_argc, argv);
  cli::InstallInterruptHandler();
  cli::Console console;
  return cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), console);
}
