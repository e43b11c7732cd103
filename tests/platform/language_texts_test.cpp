#include "platform/language_texts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/temp_folder.h"

namespace {

void WriteFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

struct SplitCase {
  const char* name;
  const char* text;
  const char* message;
  const char* caption;
};

class MessageCaptionTest : public testing::TestWithParam<SplitCase> {};

TEST_P(MessageCaptionTest, SplitsAtTheLastLineFeed) {
  const auto& c = GetParam();
  const auto [message, caption] = platform::SplitMessageAndCaption(platform::ExpandLineBreaks(c.text));
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(caption, c.caption);
}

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
  EXPECT_EQ(platform::SplitAtBars(" a | b |"), (V{"a", "b", ""}));
  EXPECT_EQ(platform::SplitAtBars("no bar"), (V{"no bar"}));
  EXPECT_EQ(platform::SplitAtBars(""), (V{""}));
}

TEST(LanguageTexts, ListsIniFilesByNameBeforeTheLastDot) {
  platform::TempFolder folder;
  const auto languages = platform::LanguageFolder(folder.path());
  EXPECT_EQ(languages, folder.path() / "language" / "utility");
  EXPECT_TRUE(platform::ListLanguages(languages).empty());  // no folder yet

  for (const char* name : {"Korean.ini", "english.ini", "Hall.2.0.ini", "Upper.INI", "notes.txt", "ini"})
    WriteFile(languages / name, "[STRING]\n");
  std::filesystem::create_directory(languages / "folder.ini");
  EXPECT_EQ(platform::ListLanguages(languages),
            (std::vector<std::string>{"english", "Hall.2.0", "Korean", "Upper"}));
}

TEST(LanguageTexts, RemembersTheLanguageInTheKeyStore) {
  platform::TempFolder folder;
  const auto store = folder.path() / "config" / "orvane" / "registry.ini";
  EXPECT_EQ(platform::ReadRememberedLanguage(store), "Korean");  // nothing stored yet

  ASSERT_TRUE(platform::RememberLanguage(store, "korean"));
  const std::string remembered = platform::ReadRememberedLanguage(store);
  EXPECT_EQ(remembered, "korean");
  // The list holds the file's own spelling; the remembered name still selects it.
  EXPECT_EQ(platform::FindLanguage({"English", "Korean"}, remembered), 1u);
  EXPECT_EQ(platform::FindLanguage({"English"}, remembered), std::nullopt);

  ASSERT_TRUE(platform::RememberLanguage(store, "English"));
  EXPECT_EQ(platform::ReadRememberedLanguage(store), "English");
  ASSERT_TRUE(platform::RememberLanguage(store, ""));
  EXPECT_EQ(platform::ReadRememberedLanguage(store), "Korean");

  // A store that can't be written: not remembered, and no failure beyond that.
  const auto blocked = folder.path() / "file" / "registry.ini";
  WriteFile(folder.path() / "file", "");
  EXPECT_FALSE(platform::RememberLanguage(blocked, "English"));
  EXPECT_EQ(platform::ReadRememberedLanguage(blocked), "Korean");
}

TEST(LanguageTexts, LooksUpTextsInTheCurrentFile) {
  platform::TempFolder folder;
  const auto file = platform::LanguageFile(folder.path(), "English");
  WriteFile(file,
            "[OTHER]\nIDS_MSG_SEARCH=wrong section\n"
            "[STRING]\n"
            "IDS_MSG_SEARCH=Searching...\n"
            "IDC_MSG_FACTORYRESET=Restore factory settings?\\nFactory reset\n"
            "IDC_FIRMWARE_STATIC_INFO2=%s  V%d.%d.%2d%2d\n");
  platform::LanguageTexts texts;
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "");  // no language applied yet

  texts.SetCurrentFile(file);
  EXPECT_EQ(texts.CurrentFile(), file);
  EXPECT_EQ(texts.GetText("ids_msg_search"), "Searching...");
  EXPECT_EQ(texts.GetText("IDS_MISSING"), "");
  EXPECT_EQ(texts.GetMessagePart("IDC_MSG_FACTORYRESET"), "Restore factory settings?");
  EXPECT_EQ(texts.GetCaptionPart("IDC_MSG_FACTORYRESET"), "Factory reset");
  EXPECT_EQ(texts.GetCaptionPart("IDS_MSG_SEARCH"), "");
  EXPECT_EQ(texts.GetFormattedText("IDC_FIRMWARE_STATIC_INFO2", {std::string("ORVANE CONTROLLER"), 2, 1, 15, 3}),
            "ORVANE CONTROLLER  V2.1.15 3");

  // A change of the file on disk shows at the next lookup.
  WriteFile(file, "[STRING]\nIDS_MSG_SEARCH=Looking for the controller\n" + std::string(9000, 'x'));
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "Looking for the controller");

  WriteFile(file, "[STRING]\nLONG=" + std::string(9000, 'x') + "\n");
  EXPECT_EQ(texts.GetText("LONG").size(), platform::kMaxTextChars);

  std::filesystem::remove(file);
  EXPECT_EQ(texts.GetText("LONG"), "");
  texts.SetCurrentFile(platform::LanguageFile(folder.path(), "Missing"));
  EXPECT_EQ(texts.GetText("IDS_MSG_SEARCH"), "");
}
