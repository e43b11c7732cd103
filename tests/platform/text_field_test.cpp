#include "platform/text_field.h"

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
