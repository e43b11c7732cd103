/*
 * Turns typed text into numbers, MAC bytes and a host with its port, and tests subnet masks.
 * Nothing is shared between calls; SplitHostAndPort relies on LeadingInteger for the port.
 */
#include "pages/setting_text.h"

#include <climits>
#include <cstdlib>

namespace pages {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps long digit strings from overflowing value. The limit is one above
    // INT_MAX so that "-2147483648" is still read exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::uint8_t MacByteFromText(std::string_view text) {
  const std::string copy(text);  // strtol wants a terminated string
  return static_cast<std::uint8_t>(std::strtol(copy.c_str(), nullptr, 16) & 0xFF);
}

HostAndPort SplitHostAndPort(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return {std::string(text), kDefaultMonitorPort};
  const int port = LeadingInteger(text.substr(colon + 1));
  // "host:65616" yields port 80 from the low 16 bits, so port_in_range must be checked before port
  // is used.
  return {std::string(text.substr(0, colon)), static_cast<std::uint16_t>(port & 0xFFFF),
          port >= 0 && port <= 0xFFFF};
}

bool IsContiguousMask(const Ipv4Bytes& mask) {
  const std::uint32_t bits = (std::uint32_t{mask[0]} << 24) | (std::uint32_t{mask[1]} << 16) |
                             (std::uint32_t{mask[2]} << 8) | mask[3];
  // Inverted, a contiguous mask is a run of low one bits: adding 1 carries through all of them.
  const std::uint32_t host_bits = ~bits;
  return (host_bits & (host_bits + 1)) == 0;
}

}  // namespace pages
