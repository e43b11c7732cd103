#pragma once
// Command line of orvane-sim.
#include <optional>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace sim {

struct CliOptions {
  bool pty = false;
  std::string udp_host;  // empty: no UDP side
  std::uint16_t udp_port = 0;
  std::string load_file;
  std::string dump_file;
  bool help = false;
  Options sim;
};

// Parses argv[1..]; on a bad argument returns nullopt and sets error.
std::optional<CliOptions> ParseCli(const std::vector<std::string>& args, std::string& error);

std::string CliHelp();

}  // namespace sim
