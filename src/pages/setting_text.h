#pragma once
// Reading the network page's text fields the way the controller's own tools always have:
// numbers from their leading digits, MAC bytes as hexadecimal, "host:port" split at the
// last colon. Pure functions, so each rule is tested on its own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pages {

// Blanks skipped, an optional sign, then decimal digits; no digits give 0. Saturates at
// the limits of int instead of overflowing.
int LeadingInteger(std::string_view text);

// Leading hexadecimal digits (after blanks, an optional sign and an optional 0x prefix);
// none give 0. Only the low byte counts.
std::uint8_t MacByteFromText(std::string_view text);

struct HostAndPort {
  std::string host;
  std::uint16_t port;
  bool port_in_range = true;  // false: the digits name no port (above 65535)
};

inline constexpr std::uint16_t kDefaultMonitorPort = 80;

// Without a colon the whole text is the host and the port is 80. Otherwise the text is cut
// at the last colon and the port is the leading integer after it (no digits give 0). A
// number above 65535 is out of range: its low 16 bits would name another port.
HostAndPort SplitHostAndPort(std::string_view text);

using Ipv4Bytes = std::array<std::uint8_t, 4>;

inline bool IsZeroAddress(const Ipv4Bytes& address) {
  return address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
}

// A subnet mask is its one bits followed by its zero bits (first byte most significant).
bool IsContiguousMask(const Ipv4Bytes& mask);

}  // namespace pages
