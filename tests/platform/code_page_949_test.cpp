// Language files copied from a Korean Windows system, saved through its ANSI code page
// (949), read as that; what is neither UTF-8 nor 949 is refused as before.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/code_page_949.h"
#include "platform/ini_file.h"
#include "platform/temp_folder.h"

namespace {

using platform::IniFile;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

struct StrictCase {
  const char* name;
  const char* value_bytes;   // what the file holds after "[STRING]\r\nk="
  const char* expected;      // UTF-8; nullptr: the file is refused
  IniFile::Encoding encoding;
};

void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

class StrictTextTest : public testing::TestWithParam<StrictCase> {};

TEST_P(StrictTextTest, ReadsUtf8ElseCodePage949AndRefusesTheRest) {
  const StrictCase& c = GetParam();
  platform::TempFolder folder;
  const auto file = folder.path() / "Korean.ini";
  WriteAll(file, std::string("[STRING]\r\nk=") + c.value_bytes + "\r\n");
  std::error_code error;
  const std::optional<IniFile> ini = IniFile::Load(file, error, IniFile::TextCheck::kStrict);
  if (c.expected == nullptr) {
    EXPECT_FALSE(ini.has_value());
    EXPECT_EQ(error, std::errc::illegal_byte_sequence);
    EXPECT_EQ(platform::DescribeLoadError(error), "not UTF-8 or UTF-16 text");
    return;
  }
  ASSERT_TRUE(ini.has_value()) << error.message();
  EXPECT_EQ(ini->Get("STRING", "k", "?"), c.expected);
  EXPECT_EQ(ini->encoding(), c.encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StrictTextTest,
    testing::Values(
        // "검색 똠": 똠 is in the code page's extension, not in EUC-KR.
        StrictCase{"Cp949", "\xB0\xCB\xBB\xF6 \x8C\x63", "\xEA\xB2\x80\xEC\x83\x89 \xEB\x98\xA0",
                   IniFile::Encoding::kCp949},
        StrictCase{"Utf8Unchanged", "\xEA\xB2\x80\xEC\x83\x89", "\xEA\xB2\x80\xEC\x83\x89",
                   IniFile::Encoding::kUtf8},
        // C3 AC is "ì" in UTF-8 and a Hangul syllable in 949: valid UTF-8 wins.
        StrictCase{"ValidUtf8ThatIsAlso949", "\xC3\xAC", "\xC3\xAC", IniFile::Encoding::kUtf8},
        // Windows-1252 "Café": the é is a 949 lead byte followed by no trail byte.
        StrictCase{"LeadByteWithoutTrail", "Caf\xE9", nullptr, IniFile::Encoding::kUtf8},
        StrictCase{"LeadByteAtTheEnd", "\xB0\xCB\xB0", nullptr, IniFile::Encoding::kUtf8},
        StrictCase{"ByteNoCharacterStartsWith", "\x80\x41", nullptr, IniFile::Encoding::kUtf8}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A file marked as UTF-8 is UTF-8 or nothing.
TEST(StrictText, AUtf8MarkedFileIsNotReadAs949) {
  platform::TempFolder folder;
  const auto file = folder.path() / "Korean.ini";
  WriteAll(file, "\xEF\xBB\xBF[STRING]\nk=\xB0\xCB\n");
  std::error_code error;
  EXPECT_FALSE(IniFile::Load(file, error, IniFile::TextCheck::kStrict).has_value());
  EXPECT_EQ(error, std::errc::illegal_byte_sequence);
}

// Only language files are read as 949: the settings store and projector files keep
// the bytes they hold.
TEST(StrictText, OtherFilesKeepTheirBytes) {
  platform::TempFolder folder;
  const auto file = folder.path() / "store.ini";
  WriteAll(file, "[S]\nk=\xB0\xCB\n");
  std::error_code error;
  const auto ini = IniFile::Load(file, error, IniFile::TextCheck::kNoNul);
  ASSERT_TRUE(ini.has_value());
  EXPECT_EQ(ini->Get("S", "k", "?"), "\xB0\xCB");
  EXPECT_EQ(ini->encoding(), IniFile::Encoding::kUtf8);
}

// Written back in 949; a text the code page can't hold leaves the file as it was rather
// than writing it in some other encoding or not at all.
TEST(StrictText, A949FileIsWrittenBackIn949OrNotAtAll) {
  platform::TempFolder folder;
  const auto file = folder.path() / "Korean.ini";
  const std::string original = "[STRING]\r\nk=\xB0\xCB\xBB\xF6\r\n";
  WriteAll(file, original);
  std::error_code error;
  std::optional<IniFile> ini = IniFile::Load(file, error, IniFile::TextCheck::kStrict);
  ASSERT_TRUE(ini.has_value());

  ASSERT_TRUE(ini->Set("STRING", "k", "\xEC\x97\xB0\xEA\xB2\xB0"));  // "연결"
  ASSERT_TRUE(ini->Save(file, error)) << error.message();
  EXPECT_EQ(ReadAll(file), "[STRING]\r\nk=\xBF\xAC\xB0\xE1\r\n");

  ASSERT_TRUE(ini->Set("STRING", "k", "\xF0\x9F\x99\x82"));  // an emoji: no place in 949
  EXPECT_FALSE(ini->Save(file, error));
  EXPECT_EQ(error, std::errc::illegal_byte_sequence);
  EXPECT_EQ(ReadAll(file), "[STRING]\r\nk=\xBF\xAC\xB0\xE1\r\n");
}

TEST(CodePage949, ConvertsBothWaysAndRefusesWhatItLacks) {
  EXPECT_EQ(platform::Cp949ToUtf8("A\xB0\xCB"), "A\xEA\xB2\x80");
  EXPECT_EQ(platform::Utf8ToCp949("A\xEA\xB2\x80"), "A\xB0\xCB");
  EXPECT_EQ(platform::Cp949ToUtf8(""), "");
  EXPECT_FALSE(platform::Cp949ToUtf8("\xFF\xA1").has_value());
  EXPECT_FALSE(platform::Utf8ToCp949("\xC3").has_value());  // broken UTF-8
}

}  // namespace
