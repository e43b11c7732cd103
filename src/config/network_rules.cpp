/*
 * Finds network settings that could leave the controller unreachable and gives each problem a text
 * key and an English phrase. CutOffProblems gathers every problem it finds instead of stopping at
 * the first, comparing addresses as 32-bit numbers.
 */
#include "config/network_rules.h"

namespace config {

namespace {

// The first byte becomes the highest, so a mask's leading ones are the top bits.
std::uint32_t Bits(const Ipv4& a) {
  return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
}

bool AllZeroOrAllOnes(const Ipv4& a) { return Bits(a) == 0 || Bits(a) == 0xFFFFFFFFu; }

}  // namespace

bool IsContiguousMask(const Ipv4& mask) {
  const std::uint32_t bits = Bits(mask);
  // Ones from the top, then zeros: the inverse plus one is a power of two (or zero).
  const std::uint32_t host = ~bits;
  return (host & (host + 1)) == 0;
}

std::vector<NetworkProblem> CutOffProblems(const NetworkSettings& s) {
  std::vector<NetworkProblem> problems;
  // The group bit is the lowest bit of the first byte; broadcast has it set too.
  if ((s.mac[0] & 0x01) != 0) problems.push_back(NetworkProblem::kMacGroup);
  // The address rules apply only to a fixed address; the MAC rule above holds either way.
  if (!s.fixed_address) return problems;
  if (AllZeroOrAllOnes(s.ip)) problems.push_back(NetworkProblem::kIpUnusable);
  const bool mask_usable = Bits(s.mask) != 0 && IsContiguousMask(s.mask);
  if (!mask_usable) problems.push_back(NetworkProblem::kMaskUnusable);
  if (AllZeroOrAllOnes(s.gateway)) {
    problems.push_back(NetworkProblem::kGatewayUnusable);
  } else if (mask_usable && !AllZeroOrAllOnes(s.ip) && (Bits(s.gateway) & Bits(s.mask)) != (Bits(s.ip) & Bits(s.mask))) {
    problems.push_back(NetworkProblem::kGatewayOutsideSubnet);
  }
  return problems;
}

std::string_view ProblemKey(NetworkProblem problem) {
  switch (problem) {
    case NetworkProblem::kMacGroup: return "IDS_NETRULE_MAC_GROUP";
    case NetworkProblem::kIpUnusable: return "IDS_NETRULE_IP";
    case NetworkProblem::kMaskUnusable: return "IDS_NETRULE_MASK";
    case NetworkProblem::kGatewayUnusable: return "IDS_NETRULE_GATEWAY";
    case NetworkProblem::kGatewayOutsideSubnet: return "IDS_NETRULE_GATEWAY_SUBNET";
  }
  return {};
}

std::string_view ProblemText(NetworkProblem problem) {
  switch (problem) {
    case NetworkProblem::kMacGroup: return "the MAC address is a broadcast or multicast address";
    case NetworkProblem::kIpUnusable: return "the IP address is 0.0.0.0 or 255.255.255.255";
    case NetworkProblem::kMaskUnusable: return "the subnet mask is blank or its ones are not contiguous";
    case NetworkProblem::kGatewayUnusable: return "the gateway is 0.0.0.0 or 255.255.255.255";
    case NetworkProblem::kGatewayOutsideSubnet: return "the gateway is outside the subnet of the IP address and mask";
  }
  return {};
}

}  // namespace config
