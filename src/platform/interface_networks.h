#pragma once
// The IPv4 networks this machine is on: one per address of an interface that is up and
// is not the loopback interface.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct InterfaceNetwork {
  std::string interface_name;
  std::uint32_t address = 0;  // host byte order
  int prefix = 32;
};

// Empty when the machine has none (or they cannot be listed).
std::vector<InterfaceNetwork> LocalIpv4Networks();

}  // namespace platform
