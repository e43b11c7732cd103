#pragma once
// Network settings that would cut the controller off its network. The window asks before
// it stores them, and `orvane set` can refuse them without --force; both use this one rule.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace config {

using Ipv4 = std::array<std::uint8_t, 4>;
using Mac = std::array<std::uint8_t, 6>;

struct NetworkSettings {
  Mac mac{};
  bool fixed_address = true;  // false: the address, mask and gateway come from DHCP
  Ipv4 ip{};
  Ipv4 mask{};
  Ipv4 gateway{};
};

enum class NetworkProblem {
  kMacGroup,             // a broadcast or multicast MAC: no switch delivers frames to it
  kIpUnusable,           // 0.0.0.0 or 255.255.255.255
  kMaskUnusable,         // 0.0.0.0, or ones that are not contiguous
  kGatewayUnusable,      // 0.0.0.0 or 255.255.255.255
  kGatewayOutsideSubnet, // not on the network of the address and mask
};

// Every problem of `settings`, in the order above; empty when the controller stays
// reachable. The address rules apply only to a fixed address.
std::vector<NetworkProblem> CutOffProblems(const NetworkSettings& settings);

// The language file's key that names the problem to a user.
std::string_view ProblemKey(NetworkProblem problem);
// A short English line for the command-line tool.
std::string_view ProblemText(NetworkProblem problem);

bool IsContiguousMask(const Ipv4& mask);

}  // namespace config
