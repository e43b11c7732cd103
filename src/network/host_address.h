#pragma once
// "host" or "host:port", the one way every part reads an address a user typed: split at
// the last colon, the controller's port 65535 when none is given. A port is a number
// 0-65535; the host is not empty and the text not overlong.
#include <cstdint>
#include <optional>
#include <string>

namespace network {

inline constexpr std::uint16_t kControllerPort = 65535;
inline constexpr std::size_t kMaxAddressText = 255;

struct HostAddress {
  std::string host;
  std::uint16_t port;
};

std::optional<HostAddress> ParseHostAddress(const std::string& text);

}  // namespace network
