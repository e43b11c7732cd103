/*
 * Parses INI text from strings and files, changes it and compares the outcome with exact expected
 * bytes. The table tests pair one input with one lookup or one Set, and the Set table also parses
 * its own output again, so that writing and reading have to agree on trimming and quoting. The
 * file tests go through GetProfileString and WriteProfileString, which take a path on each call,
 * and check links, permissions and paths that are no regular files.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/temp_folder.h"

using platform::IniFile;

namespace {

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A byte string literal with its embedded zeros.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the zero that ends the literal, hence the minus one. The explicit length keeps the
  // zeros inside, where a conversion from a plain const char* would stop at the first.
  return std::string(literal, N - 1);
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

// One lookup in one text. An expected nullptr means no such key, which is not the same as "", the
// value of a key with nothing after its equals sign.
struct GetCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: missing
};

class IniGetTest : public testing::TestWithParam<GetCase> {};

TEST_P(IniGetTest, ReadsAsProfileStringsDo) {
  const auto& c = GetParam();
  const auto value = IniFile::Parse(c.file).Get(c.section, c.key);
  if (c.expected == nullptr) {
    // The value is printed only when the expectation fails, and then there is one, so the
    // dereference never meets an empty optional.
    EXPECT_FALSE(value.has_value()) << *value;
  } else {
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.expected);
  }
}

// Nothing is trimmed once the quotes are dropped, so blanks inside them survive: k=" a " gives an
// a with a blank on both sides. Of duplicate keys or sections, whatever their case, the first one
// counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniGetTest,
    testing::Values(
        GetCase{"Plain", "[PROJECTOR]\nPOWER_ON=A0 01\n", "PROJECTOR", "POWER_ON", "A0 01"},
        GetCase{"SectionAndKeyIgnoreCase", "[Projector]\npower_on=x\n", "PROJECTOR", "POWER_ON", "x"},
        GetCase{"BlanksAroundNameAndValueTrimmed", "  [ S ]  \n\t k \t=  v w  \n", "S", "k", "v w"},
        GetCase{"CrLfLines", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
        GetCase{"NoFinalLineBreak", "[S]\nk=v", "S", "k", "v"},
        GetCase{"EmptyValue", "[S]\nk=\n", "S", "k", ""},
        GetCase{"EnclosingQuotesDropped", "[S]\nk=\" a \"\n", "S", "k", " a "},
        GetCase{"SingleQuotesToo", "[S]\nk='a'\n", "S", "k", "a"},
        GetCase{"UnmatchedQuotesKept", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
        GetCase{"InnerEqualsKept", "[S]\nk=a=b\n", "S", "k", "a=b"},
        GetCase{"SemicolonInsideValueKept", "[S]\nk=a ; b\n", "S", "k", "a ; b"},
        GetCase{"FirstDuplicateKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        GetCase{"FirstDuplicateSectionWins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
        GetCase{"KeyOfOtherSectionNotFound", "[A]\nk=1\n[B]\nj=2\n", "B", "k", nullptr},
        GetCase{"CommentLineIsNoKey", "[S]\n;k=1\n", "S", ";k", nullptr},
        GetCase{"KeyBeforeAnySectionIgnored", "k=1\n[S]\n", "S", "k", nullptr},
        GetCase{"LineWithoutEqualsIgnored", "[S]\ngarbage\nk=1\n", "S", "garbage", nullptr},
        GetCase{"HeaderWithoutCloseBracket", "[S\nk=1\n", "S", "k", "1"},
        GetCase{"MissingSection", "[S]\nk=1\n", "T", "k", nullptr},
        GetCase{"Utf8Bom", "\xEF\xBB\xBF[STRING]\nA=\xEA\xB0\x80\n", "STRING", "A", "\xEA\xB0\x80"}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(IniFile, ReadsUtf16WithBomAndKeepsItWhenWritten) {
  // "[S]\r\nk=가\r\n" in UTF-16LE, and a character outside the BMP as a surrogate pair.
  const std::string le = Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x00\xAC\r\0\n\0x\0=\0\x3D\xD8\x00\xDE");
  IniFile ini = IniFile::Parse(le);
  EXPECT_EQ(ini.encoding(), IniFile::Encoding::kUtf16Le);
  // The bytes 00 AC are U+AC00 in little-endian order, which is EA B0 80 in UTF-8: Get answers in
  // UTF-8 although the file is UTF-16.
  EXPECT_EQ(ini.Get("S", "k", "?"), "\xEA\xB0\x80");
  // D83D and DE00 combine to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, one character of four UTF-8
  // bytes.
  EXPECT_EQ(ini.Get("S", "x", "?"), "\xF0\x9F\x98\x80");
  ASSERT_TRUE(ini.Set("S", "k", "b"));
  const std::string written = ini.Serialize();
  EXPECT_TRUE(written.starts_with("\xFF\xFE"));
  const IniFile again = IniFile::Parse(written);
  EXPECT_EQ(again.Get("S", "k", "?"), "b");
  EXPECT_EQ(again.Get("S", "x", "?"), "\xF0\x9F\x98\x80");

  const std::string be = Bytes("\xFE\xFF\0[\0S\0]\0\n\0k\0=\xAC\x00");
  EXPECT_EQ(IniFile::Parse(be).Get("S", "k", "?"), "\xEA\xB0\x80");
  // An unpaired surrogate and an odd last byte don't stop the reading.
  const std::string broken = Bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x00\xD8z");
  // The lone surrogate D800 becomes one U+FFFD (EF BF BD), and the z, half a code unit, leaves
  // nothing in the value.
  EXPECT_EQ(IniFile::Parse(broken).Get("S", "k", "?"), "\xEF\xBF\xBD");
}

struct SetCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

class IniSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(IniSetTest, ChangesOnlyWhatItWrites) {
  const auto& c = GetParam();
  IniFile ini = IniFile::Parse(c.before);
  ASSERT_TRUE(ini.Set(c.section, c.key, c.value));
  EXPECT_EQ(ini.Serialize(), c.after);
  // Reading back proves the quoting: a value with blanks at its ends would come back trimmed if it
  // were written bare.
  EXPECT_EQ(IniFile::Parse(ini.Serialize()).Get(c.section, c.key, "?"), c.value);
}

// Names match without regard to case but the file's spelling stays, so setting B rewrites the line
// of b. A new key goes right after the last key of its section, above the blank line and the
// comment that lead to the next one. A value enclosed in quotes of its own gets a second pair,
// since reading drops one: "A" is written as ""A"".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniSetTest,
    testing::Values(
        SetCase{"ReplacedWhereItStands", "; top\n[S]\na=1\nb=2\nc=3\n[T]\nb=9\n", "s", "B", "new",
                "; top\n[S]\na=1\nb=new\nc=3\n[T]\nb=9\n"},
        SetCase{"NewKeyAfterLastKeyOfItsSection", "[S]\na=1\n\n; about T\n[T]\nx=1\n", "S", "b", "2",
                "[S]\na=1\nb=2\n\n; about T\n[T]\nx=1\n"},
        SetCase{"NewKeyInEmptySection", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
        SetCase{"NewSectionAppended", "[S]\na=1\n", "PROJECTOR", "k", "v", "[S]\na=1\n\n[PROJECTOR]\nk=v\n"},
        SetCase{"NewFile", "", "PROJECTOR", "SERIAL_INFO", "9600,8,1,0", "[PROJECTOR]\nSERIAL_INFO=9600,8,1,0\n"},
        SetCase{"CrLfKept", "[S]\r\na=1\r\n", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        SetCase{"BomKept", "\xEF\xBB\xBF[S]\na=1\n", "S", "a", "2", "\xEF\xBB\xBF[S]\na=2\n"},
        SetCase{"BlankEndsQuoted", "", "S", "k", " x ", "[S]\nk=\" x \"\n"},
        SetCase{"EnclosingQuotesOfValueProtected", "", "S", "k", "\"A\"", "[S]\nk=\"\"A\"\"\n"},
        SetCase{"EmptyValue", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"}),
    [](const auto& test_case) { return test_case.param.name; });

// These would not read back as given: a=b would be key a with the value b=v, ;k a comment, " k"
// plain k, and a line break would start a second line.
TEST(IniFile, RefusesWhatALineCannotHold) {
  IniFile ini = IniFile::Parse("[S]\nk=1\n");
  EXPECT_FALSE(ini.Set("S", "k", "two\nlines"));
  EXPECT_FALSE(ini.Set("S", "a=b", "v"));
  EXPECT_FALSE(ini.Set("S", " k", "v"));
  EXPECT_FALSE(ini.Set("S", ";k", "v"));
  EXPECT_FALSE(ini.Set("S", "", "v"));
  EXPECT_FALSE(ini.Set("S]", "k", "v"));
  EXPECT_FALSE(ini.Set("", "k", "v"));
  EXPECT_EQ(ini.Serialize(), "[S]\nk=1\n");
}

TEST(IniFile, RemoveAndEnumerate) {
  IniFile ini = IniFile::Parse("[A]\nx=1\ny=2\nX=3\n[b]\n[B]\nz=1\n");
  // [b] and [B] are one section to the reader, listed once in the spelling that comes first.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(ini.Keys("a"), (std::vector<std::string>{"x", "y"}));
  // Only the first match, x=1, is taken out.
  EXPECT_TRUE(ini.Remove("A", "X"));
  EXPECT_EQ(ini.Get("A", "x", "?"), "3");  // the duplicate now comes first
  EXPECT_TRUE(ini.RemoveSection("B"));      // both sections of that name
  EXPECT_FALSE(ini.HasSection("b"));
  EXPECT_FALSE(ini.Remove("B", "z"));
  EXPECT_EQ(ini.Serialize(), "[A]\ny=2\nX=3\n");
}

TEST(IniFile, ProfileFunctionsOnFiles) {
  platform::TempFolder folder;
  const auto file = folder.path() / "proj.ini";
  EXPECT_EQ(platform::GetProfileString(file, "PROJECTOR", "SERIAL_INFO", "9600,8,1,0"), "9600,8,1,0");

  WriteBytes(file, "[OTHER]\r\nkeep=me\r\n[PROJECTOR]\r\nPOWER_ON=old\r\n");
  EXPECT_TRUE(platform::WriteProfileString(file, "projector", "power_on", "A0 01 01 0D"));
  EXPECT_TRUE(platform::WriteProfileString(file, "PROJECTOR", "INPUT_01", "A1"));
  // The file's spelling wins over the lower-case names given, and the added line takes the CR LF
  // of the others.
  EXPECT_EQ(ReadBytes(file),
            "[OTHER]\r\nkeep=me\r\n[PROJECTOR]\r\nPOWER_ON=A0 01 01 0D\r\nINPUT_01=A1\r\n");
  EXPECT_EQ(platform::GetProfileString(file, "PROJECTOR", "POWER_ON", ""), "A0 01 01 0D");

  // A folder in place of the file: nothing to read, nothing written over it.
  const auto dir = folder.path() / "dir.ini";
  std::filesystem::create_directory(dir);
  EXPECT_EQ(platform::GetProfileString(dir, "S", "k", "dflt"), "dflt");
  EXPECT_FALSE(platform::WriteProfileString(dir, "S", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // Nor from a pipe, which would block a plain read.
  const auto fifo = folder.path() / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No process has the pipe open for writing, so a blocking open for reading would hang the test
  // here instead of failing it.
  EXPECT_EQ(platform::GetProfileString(fifo, "S", "k", "dflt"), "dflt");
  // A missing folder: the write fails instead of pretending.
  EXPECT_FALSE(platform::WriteProfileString(folder.path() / "no" / "x.ini", "S", "k", "v"));
}

TEST(IniFile, SaveReplacesTheFileWholeAndFollowsALink) {
  platform::TempFolder folder;
  const auto real = folder.path() / "real.ini";
  const auto link = folder.path() / "link.ini";
  WriteBytes(real, "[S]\nk=1\n");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a lost mode
  // would show.
  std::filesystem::permissions(real, std::filesystem::perms(0640));
  std::filesystem::create_symlink(real, link);

  EXPECT_TRUE(platform::WriteProfileString(link, "S", "k", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "[S]\nk=2\n");
  EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}
