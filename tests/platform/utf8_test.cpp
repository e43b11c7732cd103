#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

// The one decoder every text reader uses: what is valid, and how far a malformed byte
// moves the reader.
TEST(Utf8, DecodesValidTextAndRefusesEveryMalformedForm) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"ASCII", "abc", true},
      {"Hangul", "\xED\x95\x9C", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"U+FFFD written out", "\xEF\xBF\xBD", true},
      {"stray continuation", "a\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xED\x95", false},
      {"Latin-1", "caf\xE9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.valid) << c.name;
    EXPECT_EQ(platform::DecodeUtf8(c.bytes).has_value(), c.valid) << c.name;
  }
}

TEST(Utf8, AMalformedByteIsOneReplacementAndTheNextCharacterSurvives) {
  const std::string text = "\xC3(\xED\x95\x9C";  // a lead byte without its continuation
  std::size_t i = 0;
  EXPECT_EQ(platform::NextUtf8(text, i), platform::kReplacementCharacter);
  EXPECT_EQ(i, 1u);
  EXPECT_EQ(platform::NextUtf8(text, i), U'(');
  EXPECT_EQ(platform::NextUtf8(text, i), U'한');
  EXPECT_EQ(i, text.size());

  std::string out;
  for (char32_t c : {U'A', U'\u00E9', U'한', U'\U0001F600'}) platform::AppendUtf8(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::DecodeUtf8(out), (std::vector<char32_t>{U'A', U'\u00E9', U'한', U'\U0001F600'}));
}

// Qt's own conversion turns a lone surrogate into '?', and a broken text would be stored
// as another; this one keeps it in a form no decoder takes.
TEST(Utf8, FromUtf16KeepsALoneSurrogateAsNotUtf8) {
  const struct {
    const char* name;
    std::u16string utf16;
    std::string utf8;
    bool valid;
  } cases[] = {
      {"ASCII and Hangul", u"a\uD55C", "a\xED\x95\x9C", true},
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", true},
      {"lone high", u"a\xD800" u"b", "a\xED\xA0\x80" "b", false},
      {"lone low", u"\xDC00", "\xED\xB0\x80", false},
      {"high at the end", u"x\xDBFF", "x\xED\xAF\xBF", false},
      {"low before high", u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD", false},
  };
  for (const auto& c : cases) {
    const std::string utf8 = platform::Utf8FromUtf16(c.utf16);
    EXPECT_EQ(utf8, c.utf8) << c.name;
    EXPECT_EQ(platform::IsValidUtf8(utf8), c.valid) << c.name;
  }
}
