// The text rules of the network page: numbers, MAC bytes, host and port, subnet masks.
#include <gtest/gtest.h>

#include <climits>

#include "pages/setting_text.h"

namespace {

// A number too large for an int is held at the nearer limit instead of wrapping, and a text
// without leading digits gives 0, so the result does not tell "0" from "abc".
TEST(SettingText, LeadingIntegerReadsLeadingDigitsOnly) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"8080", 8080}, {"  42abc", 42}, {"-7", -7}, {"+9", 9}, {"", 0}, {"abc", 0}, {"1 2", 1},
      {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::LeadingInteger(c.text), c.value) << c.text;
}

// Reading stops at the first character that is no hexadecimal digit, so "7G" gives 7. "123" reads
// as 0x123, of which 0x23 is kept.
TEST(SettingText, MacByteIsLeadingHexadecimalLowByte) {
  const struct {
    const char* text;
    int byte;
  } cases[] = {
      {"AB", 0xAB}, {"ab", 0xAB}, {"7", 0x07}, {"7G", 0x07}, {"G1", 0x00}, {"", 0x00},
      {"-1", 0xFF},  // a sign is read too; only the low byte counts
      {"0x1F", 0x1F}, {"123", 0x23},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::MacByteFromText(c.text), c.byte) << c.text;
}

TEST(SettingText, HostAndPortSplitAtTheLastColon) {
  const struct {
    const char* text;
    const char* host;
    int port;
    // Rows whose port fits 16 bits leave this out.
    bool in_range = true;
  } cases[] = {
      {"10.0.0.5:8080", "10.0.0.5", 8080},
      {"10.0.0.5:", "10.0.0.5", 0},  // a colon without digits
      {"10.0.0.5", "10.0.0.5", 80},
      {"monitor.local:81x", "monitor.local", 81},
      {"a:b:9000", "a:b", 9000},
      {"host:65535", "host", 65535},
      {"host:70000", "host", 70000 & 0xFFFF, false},
      {"host:-1", "host", 0xFFFF, false},
      {"", "", 80},
  };
  for (const auto& c : cases) {
    const pages::HostAndPort split = pages::SplitHostAndPort(c.text);
    EXPECT_EQ(split.host, c.host) << c.text;
    // A port out of range still comes back as its low 16 bits (70000 gives 4464), so the number
    // alone looks valid and port_in_range has to be looked at.
    EXPECT_EQ(split.port, c.port) << c.text;
    EXPECT_EQ(split.port_in_range, c.in_range) << c.text;
  }
}

TEST(SettingText, SubnetMaskMustBeContiguous) {
  const struct {
    pages::Ipv4Bytes mask;
    bool contiguous;
  } cases[] = {
      {{255, 255, 255, 0}, true}, {{255, 255, 255, 255}, true}, {{255, 128, 0, 0}, true},
      {{0, 0, 0, 0}, true},  // contiguous, but refused as blank by the page
      {{255, 0, 255, 0}, false}, {{255, 255, 255, 1}, false}, {{0, 255, 255, 255}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pages::IsContiguousMask(c.mask), c.contiguous)
        << int{c.mask[0]} << '.' << int{c.mask[1]} << '.' << int{c.mask[2]} << '.' << int{c.mask[3]};
  }
}

}  // namespace
