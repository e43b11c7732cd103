/*
 * Checks in one table how a text of host and optional port is split or refused, including the port
 * 65535 given when there is no colon.
 */
#include "network/host_address.h"

#include <gtest/gtest.h>

namespace {

TEST(HostAddress, OneReadingForEveryPart) {
  const struct {
    std::string text;
    std::optional<std::uint16_t> port;  // none: refused
    const char* host;
  } cases[] = {
      {"10.0.0.7", 65535, "10.0.0.7"},
      {"ctl.local:4000", 4000, "ctl.local"},
      {"h:0", 0, "h"},
      {"h:65535", 65535, "h"},
      {"fe80::1:80", 80, "fe80::1"},  // split at the last colon
      {"h:65536", std::nullopt, ""},
      {"h:", std::nullopt, ""},
      {":80", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"h:-1", std::nullopt, ""},
      {"h:8x", std::nullopt, ""},
      {std::string(256, 'a'), std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto address = network::ParseHostAddress(c.text);
    // The assert ends the test on a mismatch, so an empty address that gets past it is a refusal
    // the table expects.
    ASSERT_EQ(address.has_value(), c.port.has_value()) << c.text;
    if (!address) continue;
    EXPECT_EQ(address->port, *c.port) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
  }
}

}  // namespace
