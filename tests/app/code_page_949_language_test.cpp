// A language file copied from a Korean Windows system, in its ANSI code page (949):
// the window shows exactly what it shows with the UTF-8 file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/CMainForm.h"
#include "platform/ini_file.h"
#include "platform/language_texts.h"
#include "platform/utf8.h"
#include "support/window_fixture.h"
#include "ui/qstring_printer.h"

namespace {

namespace fs = std::filesystem;

const fs::path kShippedLanguages = platform::LanguageFolder(ORVANE_MODULE_DIR);

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The system's own converter makes the copy, as a Windows editor saving in 949 would.
bool ConvertToCp949(const fs::path& from, const fs::path& to) {
  QProcess iconv;
  iconv.setStandardOutputFile(QString::fromStdString(to.string()));
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                        QStringLiteral("CP949"), QString::fromStdString(from.string())});
  return iconv.waitForFinished(-1) && iconv.exitStatus() == QProcess::NormalExit && iconv.exitCode() == 0;
}

// Every text the window shows, each with the kind and name of the control that shows it,
// in the order the controls were made.
QStringList ShownTexts(QWidget& window) {
  QStringList texts;
  auto add = [&](const QWidget* w, const QString& what, const QString& text) {
    texts << QStringLiteral("%1 %2 %3: %4").arg(QString::fromLatin1(w->metaObject()->className()),
                                                w->objectName(), what, text);
  };
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->toolTip().isEmpty()) add(w, QStringLiteral("tip"), w->toolTip());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add(w, QStringLiteral("text"), button->text());
    if (auto* label = qobject_cast<QLabel*>(w)) add(w, QStringLiteral("text"), label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) add(w, QStringLiteral("text"), edit->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) add(w, QStringLiteral("title"), group->title());
    if (auto* list = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < list->count(); ++i) add(w, QStringLiteral("item"), list->itemText(i));
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i) add(w, QStringLiteral("tab"), tabs->tabText(i));
  }
  return texts;
}

class Cp949LanguageTest : public testing_support::WindowFixture<> {
 protected:
  // A module folder whose Korean.ini is the shipped file, or its 949 copy.
  fs::path Module(const char* name, bool cp949) {
    const fs::path module = home_.filePath(QString::fromLatin1(name)).toStdString();
    fs::create_directories(platform::LanguageFolder(module));
    const fs::path file = platform::LanguageFolder(module) / "Korean.ini";
    if (cp949) {
      EXPECT_TRUE(ConvertToCp949(kShippedLanguages / "Korean.ini", file));
    } else {
      fs::copy_file(kShippedLanguages / "Korean.ini", file);
    }
    return module;
  }

  struct Shown {
    QStringList controls;
    QStringList messages;  // every text of the file, as a status line or a box takes it
    QString status;
  };
  Shown Show(const fs::path& module) {
    CMainForm& form = MakeForm(module);
    Shown shown{ShownTexts(form), {}, form.StatusText()};
    std::error_code error;
    const auto ini = platform::IniFile::Load(kShippedLanguages / "Korean.ini", error);
    for (const std::string& key : ini ? ini->Keys("STRING") : std::vector<std::string>{})
      shown.messages << QString::fromStdString(key + "=" + platform::CurrentLanguage().GetText(key));
    return shown;
  }
};

TEST_F(Cp949LanguageTest, TheWindowShowsWhatTheUtf8FileShows) {
  const fs::path utf8 = Module("utf8", false);
  const fs::path cp949 = Module("cp949", true);
  const std::string copy = ReadAll(platform::LanguageFolder(cp949) / "Korean.ini");
  ASSERT_FALSE(copy.empty());
  ASSERT_FALSE(platform::IsValidUtf8(copy));  // the 949 path is the one taken

  const Shown expected = Show(utf8);
  const Shown got = Show(cp949);
  ASSERT_GT(expected.messages.size(), 100);
  EXPECT_EQ(got.status, expected.status);
  EXPECT_TRUE(got.status.isEmpty()) << got.status.toStdString();
  EXPECT_EQ(got.controls, expected.controls);
  EXPECT_EQ(got.messages, expected.messages);
  EXPECT_EQ(platform::CurrentLanguage().CurrentFile(), platform::LanguageFolder(cp949) / "Korean.ini");
}

}  // namespace
