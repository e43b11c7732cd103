#pragma once
// Broadcast is for finding, not for writing: a connection to a broadcast address first
// asks who answers there, and goes on only with the one controller that did.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/interface_networks.h"

namespace network {

// 255.255.255.255, or the broadcast address of one of `networks` (a /31 or /32 has none).
bool IsBroadcastAddress(std::uint32_t address, const std::vector<platform::InterfaceNetwork>& networks);

// The host of "host[:port]" when it is written as an IPv4 address, in any form the
// resolver takes as one ("10.0.0.7", "0xffffffff"); host byte order. Names are not looked up.
std::optional<std::uint32_t> NumericHost(const std::string& address_text);

struct BroadcastAnswer {
  std::uint32_t address = 0;  // host byte order
  bool busy = false;          // refused: another program holds it
  bool operator==(const BroadcastAnswer&) const = default;
};

struct BroadcastFind {
  std::vector<BroadcastAnswer> answers;  // ascending by address, each once
  int error = 0;                         // errno when the socket could not be used
  bool interrupted = false;
};

// One connection request to `broadcast`:`port`, then every CONNECTION answer for one
// bounded wait; each controller that accepted is told that we leave, so no slot stays
// taken. Nothing else is sent.
BroadcastFind FindByBroadcast(std::uint32_t broadcast, std::uint16_t port, std::chrono::milliseconds wait,
                              int interrupt_fd = -1);

enum class BroadcastVerdict { kNone, kOne, kSeveral };
BroadcastVerdict JudgeAnswers(const std::vector<BroadcastAnswer>& answers);

// "host[:port]" with the host replaced by `address`, the port kept.
std::string WithHost(const std::string& address_text, std::uint32_t address);

}  // namespace network
