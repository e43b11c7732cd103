#include "platform/text_field.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <array>

struct FitCase {
  const char* text;
  std::size_t capacity;
  const char* expected;
};

class FitUtf8Test : public testing::TestWithParam<FitCase> {};

TEST_P(FitUtf8Test, KeepsRoomForTerminatorAndWholeCharacters) {
  const auto& c = GetParam();
  EXPECT_EQ(platform::FitUtf8(c.text, c.capacity), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitUtf8Test,
                         testing::Values(FitCase{"abc", 20, "abc"}, FitCase{"abcdef", 4, "abc"},
                                         FitCase{"abc", 0, ""}, FitCase{"abc", 1, ""},
                                         // "가나" is 6 bytes; 5 bytes of room hold only "가".
                                         FitCase{"\xEA\xB0\x80\xEB\x82\x98", 6, "\xEA\xB0\x80"},
                                         FitCase{"\xEA\xB0\x80\xEB\x82\x98", 7, "\xEA\xB0\x80\xEB\x82\x98"}));

TEST(TextField, StoreNeverRunsPastFieldAndZeroFillsTheRest) {
  std::array<std::uint8_t, 8> memory;
  memory.fill(0xAA);
  // A 4-byte field inside the guard bytes.
  EXPECT_EQ(platform::StoreTextField(memory.data() + 2, 4, "abcdef"), 3u);
  EXPECT_EQ(memory[0], 0xAA);
  EXPECT_EQ(memory[5], 0);  // last byte of the field stays the terminator
  EXPECT_EQ(memory[6], 0xAA);
  EXPECT_EQ(platform::ReadTextField(memory.data() + 2, 4), "abc");
  const std::uint8_t unterminated[3] = {'x', 'y', 'z'};
  EXPECT_EQ(platform::ReadTextField(unterminated, 3), "xyz");
}

// What no stored text may hold: a control byte, a bidirectional control (it shows one
// name as another), a lone surrogate as Utf8FromUtf16 keeps it.
TEST(TextField, ControlCharactersIncludeBidiControlsAndLoneSurrogates) {
  const struct {
    std::string text;
    bool control;
  } cases[] = {
      {"room 1", false},
      {"회의실", false},
      {"a\tb", true},
      {"\x7f", true},
      {"\xe2\x80\xa9", false},  // U+2029, the code point before the range
      {"\xe2\x80\xaa", true},   // U+202A
      {"x\xe2\x80\xae", true},  // U+202E, right-to-left override
      {"\xe2\x80\xaf", false},  // U+202F
      {"\xe2\x81\xa5", false},  // U+2065
      {"\xe2\x81\xa6", true},   // U+2066
      {"\xe2\x81\xa9", true},   // U+2069
      {"\xe2\x81\xaa", false},  // U+206A
      {"\xe2\x80", false},      // cut short: not UTF-8, but no control
      {platform::Utf8FromUtf16(u"a\xD800"), true},
      {platform::Utf8FromUtf16(u"\xDFFFz"), true},
      {platform::Utf8FromUtf16(u"\xD83D\xDE00"), false},  // a pair is one character
      {"\xed\x9f\xbf", false},  // U+D7FF, just below the surrogates
  };
  for (const auto& c : cases) EXPECT_EQ(platform::HasControlCharacter(c.text), c.control) << testing::PrintToString(c.text);
}
