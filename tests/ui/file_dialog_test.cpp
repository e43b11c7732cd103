// File dialogs: the filter and extension conversions, and the save flow with its replace
// question, driven through the handlers instead of modal dialogs.
#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/notifications.h"
#include "ui/qt_texts.h"

namespace {

using namespace ui;

TEST(FileDialogTest, FilterConversion) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"펌웨어 파일 (*.bin)|*.bin|", "펌웨어 파일 (*.bin)"},  // named once, not twice
      {"Firmware (*.hex)|*.bin|", "Firmware (*.hex) (*.bin)"},  // the patterns Qt reads go last
      {"Protocol|*.ini|All files|*.*|", "Protocol (*.ini);;All files (*)"},
      {"Images|*.png;*.bmp|", "Images (*.png *.bmp)"},
      {"A|*.a||B|*.b|", "A (*.a)"},  // an empty description ends the list
      {"A|*.a|B", "A (*.a)"},        // a description without its pattern is dropped
      {"A||B|*.b|", "B (*.b)"},      // no pattern, no entry
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FileDialogTest, DefaultExtension) {
  struct Case { const char* path; const char* ext; const char* out; };
  const Case cases[] = {
      {"/tmp/fw", ".bin", "/tmp/fw.bin"},
      {"/tmp/fw", "bin", "/tmp/fw.bin"},
      {"/tmp/fw.hex", ".bin", "/tmp/fw.hex"},
      {"/tmp/v1.2/fw", ".bin", "/tmp/v1.2/fw.bin"},  // a dot in a folder is not an extension
      {"/tmp/fw", "", "/tmp/fw"},
      {"", ".bin", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyDefaultExtension(c.path, c.ext), c.out) << c.path;
}

class SaveFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile existing(dir.filePath("proj.ini"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  }
  void TearDown() override { SetFileDialogHandler({}); }

  QTemporaryDir dir;
  std::vector<FileDialogRequest> asked;
  std::vector<MessageBoxRequest> questions;
};

TEST_F(SaveFlowTest, ExistingFileIsReplacedOnlyAfterYes) {
  std::vector<QString> picks = {dir.filePath("proj"), dir.filePath("other")};
  SetFileDialogHandler([&](const FileDialogRequest& r) {
    asked.push_back(r);
    return picks[asked.size() - 1];
  });
  ScopedMessageBoxHandler no([&](const MessageBoxRequest& r) {
    questions.push_back(r);
    return IDNO;
  });
  const QString path = GetSaveFileName(nullptr, {"내보내기", "Protocol|*.ini|", ".ini", dir.path(), ""});
  EXPECT_EQ(path, dir.filePath("other.ini"));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].filter, "Protocol (*.ini)");
  EXPECT_EQ(asked[0].initial_folder, dir.path());
  EXPECT_EQ(asked[1].initial_name, "proj.ini");  // offered again where it was
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].caption, "내보내기");
  EXPECT_TRUE(questions[0].text.contains("proj.ini"));
  EXPECT_EQ(questions[0].type & 0xF, unsigned{MB_YESNO});

  ScopedMessageBoxHandler yes([](const MessageBoxRequest&) { return IDYES; });
  asked.clear();
  picks = {dir.filePath("proj.ini")};
  EXPECT_EQ(GetSaveFileName(nullptr, {"", "Protocol|*.ini|", ".ini", dir.path(), ""}), dir.filePath("proj.ini"));
}

TEST_F(SaveFlowTest, CancelGivesEmptyPathWithoutQuestion) {
  SetFileDialogHandler([](const FileDialogRequest&) { return QString(); });
  ScopedMessageBoxHandler count([&](const MessageBoxRequest& r) {
    questions.push_back(r);
    return IDYES;
  });
  EXPECT_EQ(GetSaveFileName(nullptr, {"", "A|*.a|", ".a", "", ""}), "");
  EXPECT_EQ(GetOpenFileName(nullptr, {"", "A|*.a|", ".a", "", ""}), "");
  EXPECT_TRUE(questions.empty());
}

}  // namespace

namespace {

// The file dialogs' and message boxes' own words follow the window's language.
TEST(QtTextsTest, QtsOwnWordsFollowTheLanguage) {
  const QString ok_in_english = QStringLiteral("OK");
  if (!ui::UseQtTextsOf(QStringLiteral("ko"))) GTEST_SKIP() << "Qt's Korean translation is not installed";
  EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "OK"), ok_in_english);
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  EXPECT_FALSE(ui::UseQtTextsOf(QString()));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), ok_in_english);
}

}  // namespace
