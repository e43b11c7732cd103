// orvane-sim: runs the simulated controller until SIGINT or SIGTERM.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "orvane_version.h"
#include "sim/cli_options.h"
#include "sim/simulator.h"

namespace {

// Returns false only when the file cannot be opened. The size is not judged here: LoadMemory
// throws unless the image has exactly 437 bytes.
bool ReadFile(const std::string& path, sim::Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const sim::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// Exit codes: 0 after a normal stop, --help or --version, 1 for a file or startup failure, 2 for a
// command line that does not parse.
int main(int argc, char** argv) {
  // Looked up before parsing, so --version answers even beside options that ParseCli would reject.
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (std::find(words.begin(), words.end(), "--version") != words.end()) {
    std::cout << "orvane-sim " << ORVANE_VERSION << "\n";
    return 0;
  }
  std::string error;
  const auto cli = sim::ParseCli(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cli) {
    std::cerr << "orvane-sim: " << error << "\nTry --help.\n";
    return 2;
  }
  if (cli->help) {
    std::cout << sim::CliHelp();
    return 0;
  }

  // Block the stop signals before any thread starts, so only sigwait() below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  sim::Options options = cli->sim;
  options.log = [](const std::string& line) { std::cerr << "orvane-sim: " << line << '\n'; };
  sim::Simulator controller(options);
  try {
    if (!cli->load_file.empty()) {
      sim::Bytes image;
      if (!ReadFile(cli->load_file, image)) {
        std::cerr << "orvane-sim: cannot read " << cli->load_file << '\n';
        return 1;
      }
      controller.LoadMemory(image);
    }
    // Comes after the load so that the MAC or name from the command line overrides the file's.
    // Without a file they are applied to the factory image.
    if (cli->mac || cli->name) {
      sim::Bytes image = controller.Memory();
      sim::ApplyIdentity(*cli, image);
      controller.LoadMemory(image);
    }
    // std::endl flushes, so a script reading our output through a pipe gets the path at once,
    // while the simulator keeps running.
    if (cli->pty) std::cout << controller.StartPty() << std::endl;
    if (!cli->udp_host.empty()) {
      const auto port = controller.StartUdp(cli->udp_host, cli->udp_port);
      std::cout << cli->udp_host << ':' << port << std::endl;
    }
  } catch (const std::exception& e) {
    std::cerr << "orvane-sim: " << e.what() << '\n';
    return 1;
  }

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  // Stopping first ends the serial thread, so no request from the pty can change the memory
  // between here and the dump.
  controller.Stop();
  if (!cli->dump_file.empty() && !WriteFile(cli->dump_file, controller.Memory())) {
    std::cerr << "orvane-sim: cannot write " << cli->dump_file << '\n';
    return 1;
  }
  return 0;
}
