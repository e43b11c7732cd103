#pragma once
// Command line of orvane-sim.
#include <array>
#include <cstdint>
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
  // Who this controller is, so several simulated ones on one machine differ.
  std::optional<std::array<std::uint8_t, 6>> mac;
  std::optional<std::string> name;
  Options sim;
};

// Parses argv[1..]; on a bad argument returns nullopt and sets error.
std::optional<CliOptions> ParseCli(const std::vector<std::string>& args, std::string& error);

std::string CliHelp();

// Writes --mac and --name (when given) into a 437-byte memory image.
void ApplyIdentity(const CliOptions& options, Bytes& image);

}  // namespace sim
