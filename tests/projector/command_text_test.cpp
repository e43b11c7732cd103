// Command texts: what the user types becomes bytes, and what is shown reads back the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "projector/command_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Parse(std::string_view text) {
  const projector::CommandBytes c = projector::TextToBytes(text);
  return Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.length));
}

TEST(CommandText, TypedTextGivesTheBytesAndIsShownInBothModes) {
  struct Case {
    const char* typed;
    Bytes bytes;
    const char* characters;
    const char* hex;
  };
  const Case cases[] = {
      {"01 02 0d", {0x01, 0x02, 0x0D}, "01 02 0D", "01 02 0D"},
      {"P W R SP O N CR", {0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D}, "P W R SP O N 0D", "50 57 52 20 4F 4E 0D"},
      {"sp cr lf", {0x20, 0x0D, 0x0A}, "SP 0D 0A", "20 0D 0A"},
      {"ABC 41", {0x41}, "A", "41"},  // the long token gives nothing
      {"01  02", {0x01, 0x02}, "01 02", "01 02"},  // the empty middle token gives nothing
      {"7E 7F", {0x7E, 0x7F}, "~ 7F", "7E 7F"},
      {"", {}, "", ""},
      {"1G ZZ -1 +A", {0x01, 0x00, 0xFF, 0x0A}, "01 00 FF 0A", "01 00 FF 0A"},  // as strtol reads base 16
      {"가 é", {0x00, 0xE9}, "00 E9", "00 E9"},  // low 8 bits of the UTF-16 code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Parse(c.typed), c.bytes);
    EXPECT_EQ(projector::BytesToText(c.bytes.data(), c.bytes.size(), true), c.characters);
    EXPECT_EQ(projector::BytesToText(c.bytes.data(), c.bytes.size(), false), c.hex);
  }
}

TEST(CommandText, OnlyTheFirstNineteenTokensCountEvenWhenTheyGiveNothing) {
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? " " : "") + std::to_string(10 + i);
  const projector::CommandBytes c = projector::TextToBytes(std::string_view(twenty));
  EXPECT_EQ(c.length, 19u);
  EXPECT_EQ(c.bytes[18], 0x29);  // "29", the 19th token

  // Leading spaces are empty tokens: the 19 examined leave room for one byte.
  const std::string padded = std::string(18, ' ') + "01 02";
  EXPECT_EQ(Parse(padded), Bytes{0x01});
}

TEST(CommandText, WhatIsShownForAnyBytesReadsBackAsTheSameBytes) {
  // Every single byte in both modes, then random commands of every length.
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t byte = static_cast<std::uint8_t>(b);
    for (bool characters : {false, true}) {
      EXPECT_EQ(Parse(projector::BytesToText(&byte, 1, characters)), Bytes{byte}) << b << " " << characters;
    }
  }
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes(random() % 20);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const bool characters = (round & 1) != 0;
    ASSERT_EQ(Parse(projector::BytesToText(bytes.data(), bytes.size(), characters)), bytes);
  }
}

}  // namespace

TEST(CommandText, TokensTheSyntaxDoesNotKnowAreNamedAsTyped) {
  const struct {
    const char16_t* text;
    std::vector<std::u16string> unknown;
  } cases[] = {
      {u"50 57 52 cr", {}},
      {u"P W R SP O F F CR lf", {}},
      {u"PWR OFF\\r", {u"PWR", u"OFF\\r"}},
      {u"PWR OFF\r", {u"PWR", u"OFF\r"}},
      {u"ZZ 1G 0d", {u"ZZ", u"1G"}},
      {u"01  02", {}},  // an empty token gives nothing, but nothing was typed there either
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(projector::UnknownTokens(c.text), c.unknown);
  // Past the nineteenth token nothing is read, so nothing is named.
  std::u16string long_row;
  for (int i = 0; i < 19; ++i) long_row += u"01 ";
  EXPECT_TRUE(projector::UnknownTokens(long_row + u"PWR").empty());
}
