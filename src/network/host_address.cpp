/*
 * Splits an address text into host and port, refusing it whole if either part is malformed.
 */
#include "network/host_address.h"

#include <charconv>

namespace network {

std::optional<HostAddress> ParseHostAddress(const std::string& text) {
  if (text.size() > kMaxAddressText) return std::nullopt;
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) {
    if (text.empty()) return std::nullopt;
    return HostAddress{text, kControllerPort};
  }
  HostAddress address{text.substr(0, colon), 0};
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  unsigned long port = 0;
  const auto [end, error] = std::from_chars(first, last, port);
  // Comparing end with last refuses trailing characters, as in "host:80x". The wide port variable
  // lets 70000 be seen as too large instead of wrapping to 4464.
  if (address.host.empty() || first == last || error != std::errc() || end != last || port > 65535)
    return std::nullopt;
  address.port = static_cast<std::uint16_t>(port);
  return address;
}

}  // namespace network
