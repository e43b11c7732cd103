/*
 * Tests the path of a translated text from disk to caller: finding and listing the language files,
 * loading one as the current file, then looking up keys in its [STRING] section and splitting,
 * trimming or formatting the result. The files are written into a temporary folder for each test.
 * SetCurrentFile is the only step that changes what lookups return, and a refused file must leave
 * the earlier texts in place. The broken-file cases check both that refusal and the reason given
 * for it.
 */
#include "platform/language_texts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/temp_folder.h"
#include "support/broken_files.h"

namespace {

using testing_support::BrokenFile;

// Binary mode writes the bytes exactly as given, which the UTF-16 text with its NUL bytes relies
// on. The string_view carries the length, so a NUL does not end the text.
void WriteFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

// The text field is spelt as in a language file, where a line break is the two characters
// backslash and n; message and caption hold the expanded form.
struct SplitCase {
  const char* name;
  const char* text;
  const char* message;
  const char* caption;
};

class MessageCaptionTest : public testing::TestWithParam<SplitCase> {};

TEST_P(MessageCaptionTest, SplitsAtTheLastLineFeed) {
  const auto& c = GetParam();
  // Escapes are expanded before the split, because the split looks for real line feeds.
  // "A.\n\nB.\nTitle" then holds three of them, and only the third separates, leaving "A.\n\nB."
  // and "Title".
  const auto [message, caption] = platform::SplitMessageAndCaption(platform::ExpandLineBreaks(c.text));
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(caption, c.caption);
}

// A line feed at the very start does not separate anything: it stays in the message and the
// caption is empty. Only the escapes for line feed and carriage return are expanded; a doubled
// backslash, \t and a lone backslash at the end pass through as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageCaptionTest,
    testing::Values(
        SplitCase{"QuestionAndTitle", "Reset?\\nFactory reset", "Reset?", "Factory reset"},
        SplitCase{"NoLineFeed", "Just a message", "Just a message", ""},
        SplitCase{"OnlyLeadingLineFeed", "\\nText", "\nText", ""},
        SplitCase{"LastOneCounts", "A.\\n\\nB.\\nTitle", "A.\n\nB.", "Title"},
        SplitCase{"FilterAndExtension", "Protocol files (*.ini)|*.ini|\\n.ini", "Protocol files (*.ini)|*.ini|", ".ini"},
        SplitCase{"CarriageReturnStaysInMessage", "a\\r\\nb", "a\r", "b"},
        SplitCase{"OtherEscapesKept", "C:\\\\x\\t\\", "C:\\\\x\\t\\", ""}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(LanguageTexts, SplitAtBarsTrimsEveryPiece) {
  using V = std::vector<std::string>;
  EXPECT_EQ(platform::SplitAtBars("\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95\xEC\xBD\x94\xEB\x94\xA9|f_ngc.tmp"),
            (V{"\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95\xEC\xBD\x94\xEB\x94\xA9", "f_ngc.tmp"}));
  // A bar at the end still opens a piece, so two bars give three pieces, the last one empty.
  EXPECT_EQ(platform::SplitAtBars(" a | b |"), (V{"a", "b", ""}));
  EXPECT_EQ(platform::SplitAtBars("no bar"), (V{"no bar"}));
  // Empty input gives one empty piece, not an empty list.
  EXPECT_EQ(platform::SplitAtBars(""), (V{""}));
}

TEST(LanguageTexts, ListsIniFilesByNameBeforeTheLastDot) {
  platform::TempFolder folder;
  const auto languages = platform::LanguageFolder(folder.path());
  EXPECT_EQ(languages, folder.path() / "language" / "utility");
  EXPECT_TRUE(platform::ListLanguages(languages).empty());  // no folder yet

  // The extension matches in either case, and only the last dot ends the name, so Hall.2.0.ini is
  // listed as Hall.2.0. The file called just "ini" has no extension and is left out.
  for (const char* name : {"Korean.ini", "english.ini", "Hall.2.0.ini", "Upper.INI", "notes.txt", "ini"})
    WriteFile(languages / name, "[STRING]\n");
  // A directory is left out even when its name ends in .ini.
  std::filesystem::create_directory(languages / "folder.ini");
  // The order ignores case: by byte value "english" would come last, after "Upper".
  EXPECT_EQ(platform::ListLanguages(languages),
            (std::vector<std::string>{"english", "Hall.2.0", "Korean", "Upper"}));
  // The entry keeps the file's real name, so that the listed language loads.
  const auto entries = platform::ListLanguageFiles(languages);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3].file, languages / "Upper.INI");
  EXPECT_EQ(platform::FindLanguageFile(languages, "Upper"), languages / "Upper.INI");
  EXPECT_EQ(platform::FindLanguageFile(languages, "Korean"), languages / "Korean.ini");
  // A name that is not listed still gives a path, built from the name and .ini, so the failure
  // shows up when that file is loaded.
  EXPECT_EQ(platform::FindLanguageFile(languages, "Absent"), languages / "Absent.ini");
  platform::LanguageTexts texts;
  // The returned std::error_code converts to true on failure, so EXPECT_FALSE here means that the
  // file loaded.
  EXPECT_FALSE(texts.SetCurrentFile(platform::FindLanguageFile(languages, "Upper")));
}

TEST(LanguageTexts, LooksUpTextsInTheCurrentFile) {
  platform::TempFolder folder;
  const auto file = platform::LanguageFile(folder.path(), "English");
  // The same key stands first in another section, so a lookup that ignored sections would return
  // the wrong text.
  WriteFile(file,
            "[OTHER]\nIDS_MSG_SEARCH=wrong section\n"
            "[STRING]\n"
            "IDS_MSG_SEARCH=Searching...\n"
            "IDC_MSG_FACTORYRESET=Restore factory settings?\\nFactory reset\n"
            "IDC_FIRMWARE_STATIC_INFO2=%s  V%d.%d.%2d%2d\n");
  platform::LanguageTexts texts;
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "");  // no language applied yet

  ASSERT_FALSE(texts.SetCurrentFile(file));
  EXPECT_EQ(texts.CurrentFile(), file);
  EXPECT_EQ(texts.GetText("ids_msg_search"), "Searching...");
  EXPECT_EQ(texts.GetText("IDS_MISSING"), "");
  EXPECT_EQ(texts.GetMessagePart("IDC_MSG_FACTORYRESET"), "Restore factory settings?");
  EXPECT_EQ(texts.GetCaptionPart("IDC_MSG_FACTORYRESET"), "Factory reset");
  EXPECT_EQ(texts.GetCaptionPart("IDS_MSG_SEARCH"), "");
  // %2d pads to two places with a space: 15 fills its field and 3 becomes " 3", which gives "15
  // 3".
  EXPECT_EQ(texts.GetFormattedText("IDC_FIRMWARE_STATIC_INFO2", {std::string("ORVANE CONTROLLER"), 2, 1, 15, 3}),
            "ORVANE CONTROLLER  V2.1.15 3");

  // The file is read when it is applied, never per lookup: a change on disk shows at the
  // next apply.
  WriteFile(file, "[STRING]\nIDS_MSG_SEARCH=Looking for the controller\nLONG=" + std::string(9000, 'x') + "\n");
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "Searching...");
  EXPECT_FALSE(texts.SetCurrentFile(file));
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "Looking for the controller");
  // A lookup returns no more than kMaxTextChars characters, however long the stored value is.
  EXPECT_EQ(texts.GetText("LONG").size(), platform::kMaxTextChars);
  std::filesystem::remove(file);
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "Looking for the controller");
  // An empty path is no error: it drops the current language, and lookups give empty texts again.
  EXPECT_FALSE(texts.SetCurrentFile({}));
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "");
}

class BrokenLanguageFileTest : public testing::TestWithParam<testing_support::BrokenFileCase> {};

// A file that can't be read costs one attempt and says why; the language shown before
// stays current, so the windows keep their texts and the message can be in its words.
TEST_P(BrokenLanguageFileTest, IsRefusedOnceAndTheCurrentLanguageStays) {
  platform::TempFolder folder;
  const auto good = platform::LanguageFile(folder.path(), "English");
  WriteFile(good, "[STRING]\nIDS_MSG_SEARCH=Searching...\n");
  const auto broken = platform::LanguageFile(folder.path(), "Broken");
  testing_support::MakeBrokenFile(broken, GetParam().kind);
  // A process holding the permission override can open a file whatever its mode, so the unreadable
  // case proves nothing until that is dropped. The object is kept to the end of the test because
  // every load below needs it.
  testing_support::WithoutFileOverride ordinary_user;
  if (GetParam().kind == BrokenFile::kUnreadable && !ordinary_user.active())
    GTEST_SKIP() << "cannot drop the file-permission override";

  platform::LanguageTexts texts;
  const std::error_code first = texts.SetCurrentFile(broken);
  ASSERT_TRUE(first);
  // Nothing was applied before this first failure, so there is no earlier language to keep.
  EXPECT_TRUE(texts.CurrentFile().empty());
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "");
  const std::string why = platform::DescribeLanguageError(first);
  EXPECT_FALSE(why.empty());

  ASSERT_FALSE(texts.SetCurrentFile(good));
  EXPECT_TRUE(texts.SetCurrentFile(broken));
  EXPECT_EQ(texts.CurrentFile(), good);
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "Searching...");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenLanguageFileTest,
    testing::Values(testing_support::BrokenFileCase{"Missing", BrokenFile::kMissing},
                    testing_support::BrokenFileCase{"Folder", BrokenFile::kFolder},
                    testing_support::BrokenFileCase{"Fifo", BrokenFile::kFifo},
                    testing_support::BrokenFileCase{"AboveTheSizeLimit", BrokenFile::kHuge},
                    testing_support::BrokenFileCase{"Binary", BrokenFile::kBinary},
                    testing_support::BrokenFileCase{"NotUtf8", BrokenFile::kNotUtf8},
                    testing_support::BrokenFileCase{"Unreadable", BrokenFile::kUnreadable}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(LanguageTexts, ReasonsNameWhatIsWrongWithTheFile) {
  platform::TempFolder folder;
  const auto file = folder.path() / "x.ini";
  // The kinds share one file name, so what the previous call left is removed first. Each call also
  // uses a fresh LanguageTexts, so no reason depends on an earlier load.
  const auto why = [&](BrokenFile kind) {
    std::filesystem::remove_all(file);
    testing_support::MakeBrokenFile(file, kind);
    platform::LanguageTexts texts;
    return platform::DescribeLanguageError(texts.SetCurrentFile(file));
  };
  EXPECT_EQ(why(BrokenFile::kHuge), "larger than 16 MB");
  EXPECT_EQ(why(BrokenFile::kBinary), "not UTF-8 or UTF-16 text");
  EXPECT_EQ(why(BrokenFile::kNotUtf8), "not UTF-8 or UTF-16 text");
  EXPECT_EQ(why(BrokenFile::kFifo), "not a regular file");
  // This wording is the system's own message for a missing file.
  EXPECT_EQ(why(BrokenFile::kMissing), "No such file or directory");
  // Text without a [STRING] section would blank every control: refused too.
  WriteFile(file, "; only a comment\n[OTHER]\nIDS_MSG_SEARCH=x\n");
  platform::LanguageTexts texts;
  EXPECT_EQ(platform::DescribeLanguageError(texts.SetCurrentFile(file)), "no [STRING] section");
  // UTF-16 with a byte order mark is text, NUL bytes and all.
  static constexpr char kUtf16[] = "\xFF\xFE[\0S\0T\0R\0I\0N\0G\0]\0\n\0k\0=\0v\0\n\0";
  // The length is passed explicitly because a plain C string would end at the first NUL, just
  // after the bracket. Subtracting 1 drops the terminator the compiler adds, leaving 28 bytes, or
  // 14 whole UTF-16 units.
  WriteFile(file, std::string_view(kUtf16, sizeof kUtf16 - 1));
  EXPECT_FALSE(texts.SetCurrentFile(file));
  EXPECT_EQ(texts.GetText("k"), "v");
}
