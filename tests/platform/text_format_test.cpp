/*
 * Formats printf-style templates with a list of typed arguments and compares the resulting UTF-8
 * bytes. One parameterized test runs a table of cases, from flags, widths and length modifiers to
 * templates that do not fit their arguments. A separate test covers the length limit, both passed
 * in and left at its default.
 */
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <vector>

using platform::FormatArg;

struct FormatCase {
  // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of
  // letters, digits and underscores.
  const char* name;
  const char* format;
  std::vector<FormatArg> args;
  std::string expected;
};

class FormatTextTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextTest, FormatsWithTypedArguments) {
  const auto& c = GetParam();
  EXPECT_EQ(platform::FormatText(c.format, c.args), c.expected);
}

// The capped width case expects 400 characters in all: 399 blanks and the digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTextTest,
    testing::Values(
        // The firmware version line: two blanks, then "V" and the four version bytes.
        FormatCase{"VersionLine", "%s  V%d.%d.%2d%2d",
                   {std::string("ORVANE CONTROLLER"), 1, 2, 3, 4},
                   "ORVANE CONTROLLER  V1.2. 3 4"},
        FormatCase{"PercentTemplate", "\xEC\xA7\x84\xED\x96\x89 %d%%", {25}, "\xEC\xA7\x84\xED\x96\x89 25%"},
        FormatCase{"FlagsWidthPrecision", "[%-4d|%04d|%+d|%.3d|%x|%#X|%o]", {7, 7, 7, 7, 255, 255, 8},
                   "[7   |0007|+7|007|ff|0XFF|10]"},
        FormatCase{"StarWidth", "[%*d|%-*s]", {3, 5, 3, std::string("a")}, "[  5|a  ]"},
        FormatCase{"LengthModifiersAccepted", "%ld %lld %hd %I64d %lu %ls", {1, 2, 3, 4, 5, std::string("w")},
                   "1 2 3 4 5 w"},
        FormatCase{"TextWidthCountsCharacters", "[%4s]", {std::string("\xEA\xB0\x80")}, "[   \xEA\xB0\x80]"},
        FormatCase{"TextPrecisionCutsCharacters", "%.1s", {std::string("\xEA\xB0\x80\xEB\x82\x98")}, "\xEA\xB0\x80"},
        FormatCase{"Character", "%c%c", {65, 0xAC00}, "A\xEA\xB0\x80"},
        FormatCase{"Float", "%.1f", {2}, "2.0"},
        // A format taken from a file may not match what the program passes.
        FormatCase{"NumberForText", "%s", {42}, "42"},
        FormatCase{"TextForNumber", "%d", {std::string("abc")}, "abc"},
        FormatCase{"MissingArguments", "a%sb%dc", {}, "abc"},
        FormatCase{"UnknownConversionShown", "%n%p%y", {1}, "%n%p%y"},
        FormatCase{"TrailingPercent", "50%", {}, "50"},
        FormatCase{"HugeWidthCapped", "%999999999d", {1}, std::string(399, ' ') + "1"}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(FormatText, CutsAtTheLimitOnACharacterBoundary) {
  // The limit counts characters, not bytes: three 3-byte letters cut at 2 leave 6 bytes.
  EXPECT_EQ(platform::FormatText("%s", {std::string("\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4")}, 2),
            "\xEA\xB0\x80\xEB\x82\x98");
  // Without a limit argument, 10000 characters stop at 8191, which is 3191 characters into the
  // second string.
  EXPECT_EQ(platform::FormatText("%s%s%s%s", {std::string(5000, 'a'), std::string(5000, 'b')}).size(),
            8191u);
}
