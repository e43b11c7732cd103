// What the window does at start with broken inputs: language files that can't be read,
// a language file spelled "English.INI", and hosts that can't be used. Each is told on
// the status line, and the window stays usable.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTemporaryDir>
#include <filesystem>

#include "app/CMainForm.h"
#include "pages/CTabPageDEF.h"
#include "platform/ini_file.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "registry/registry_store.h"
#include "registry/remembered_language.h"
#include "res/ids_basic_page.h"
#include "res/ids_main_form.h"
#include "support/broken_files.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"
#include "ui/combo_box.h"
#include "ui/control_template.h"
#include "ui/qstring_printer.h"

namespace {

using testing_support::BrokenFile;
using testing_support::WaitUntil;
namespace fs = std::filesystem;

// The build folder, where the shipped language files are copied.
const fs::path kShippedLanguages = platform::LanguageFolder(ORVANE_MODULE_DIR);
// The order is that of the window's tabs: the start test compares tab number i with entry i here,
// so a page that is added or moved has to change in this list and in that loop's bound of 5.
const char* const kTabKeys[] = {"IDD_PAGEDEF", "IDD_PAGEPROJ", "IDD_PAGENETWORK", "IDD_PAGEEXT485", "IDD_PAGEUPDATE"};

// Reads the expected text straight from the shipped file, not through the window's own language
// object, so a fault in how the window applies a language can't hide in the expectation. A file
// that can't be loaded and a key that isn't there both give an empty string.
QString FileText(const char* language, const char* key) {
  std::error_code error;
  const auto ini = platform::IniFile::Load(kShippedLanguages / (std::string(language) + ".ini"), error);
  return ini ? QString::fromStdString(platform::ExpandLineBreaks(ini->Get("STRING", key, ""))) : QString();
}

// A language file's format with each %s filled in turn.
QString Filled(QString format, const QStringList& values) {
  // Each pass fills the leftmost %s still there, so the values must come in the order of the
  // placeholders: "%s (%s)" with a and b gives "a (b)". A value that itself holds %s would be
  // filled by the next one.
  for (const QString& value : values) format.replace(format.indexOf(QStringLiteral("%s")), 2, value);
  return format;
}

// The text a control has from its template, before any language is applied. The lookup is
// dereferenced unchecked, so id must belong to this dialog.
QString TemplateText(const ui::TemplateDialog& dialog, int id) {
  return QString::fromUtf8(dialog.ControlTemplateOf(id)->text);
}

// Each test here builds its module folder, stores the remembered language or the arguments, and
// only then makes the form, because these are inputs the window takes at start.
class StartUpTest : public testing_support::WindowFixture<> {
 protected:

  // A module folder of our own whose language folder holds `files` copied from the
  // shipped ones (name in the folder, shipped name).
  fs::path Module(std::initializer_list<std::pair<const char*, const char*>> files) {
    const fs::path module = home_.filePath(QStringLiteral("module")).toStdString();
    fs::create_directories(platform::LanguageFolder(module));
    // copy_file throws when the target exists, so a test may ask for each name only once.
    for (const auto& [name, shipped] : files)
      fs::copy_file(kShippedLanguages / shipped, platform::LanguageFolder(module) / name);
    return module;
  }

};

class BrokenLanguageAtStartTest : public StartUpTest,
                                  public testing::WithParamInterface<testing_support::BrokenFileCase> {};

// The remembered language is the broken one. The window must neither fall back to one of the good
// files beside it nor forget the choice.
TEST_P(BrokenLanguageAtStartTest, KeepsTheDialogTextsAndSaysWhichFileAndWhy) {
  const fs::path module = Module({{"Korean.ini", "Korean.ini"}, {"English.ini", "English.ini"}});
  const fs::path broken = platform::LanguageFolder(module) / "Broken.ini";
  testing_support::MakeBrokenFile(broken, GetParam().kind);
  ASSERT_TRUE(registry::RememberLanguage(registry::DefaultStorePath(), "Broken"));
  // A second, separate reader is given the same file to learn the reason. The expected sentence
  // thus follows each kind of damage without a table of messages.
  platform::LanguageTexts probe;
  const std::string why = platform::DescribeLanguageError(probe.SetCurrentFile(broken));

  CMainForm& form = MakeForm(module);
  // No language could be applied, so the sentence is the program's own, in English.
  EXPECT_EQ(form.StatusText(), QStringLiteral("The language file %1 could not be read (%2); the texts shown are unchanged.")
                                   .arg(QString::fromStdString(broken.string()), QString::fromStdString(why)));
  // English.ini and Korean.ini are both there and readable; texts equal to the template's show
  // that the window kept what it was built with.
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), TemplateText(form, IDC_BUTTON_CONNECT));
  EXPECT_EQ(form.BasicPage()->GetText(IDC_PAGEDEF_HEADER), TemplateText(*form.BasicPage(), IDC_PAGEDEF_HEADER));
  for (int tab = 0; tab < 5; ++tab) EXPECT_EQ(form.Tabs()->tabText(tab), FileText("Korean", kTabKeys[tab])) << tab;
  // CB_ERR means that no entry is selected: the list must not show a language as current when none
  // was applied.
  EXPECT_EQ(form.Combo(IDC_COMBO_LANGUAGE)->GetCurSel(), ui::CB_ERR);
  // The choice is not replaced by one that was never applied.
  EXPECT_EQ(registry::ReadRememberedLanguage(registry::DefaultStorePath()), "Broken");
}

// The case names end up in the test names, where googletest takes only letters, digits and
// underscores and wants each name once.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenLanguageAtStartTest,
    testing::Values(testing_support::BrokenFileCase{"Missing", BrokenFile::kMissing},
                    testing_support::BrokenFileCase{"Folder", BrokenFile::kFolder},
                    testing_support::BrokenFileCase{"AboveTheSizeLimit", BrokenFile::kHuge},
                    testing_support::BrokenFileCase{"Binary", BrokenFile::kBinary},
                    testing_support::BrokenFileCase{"NotUtf8", BrokenFile::kNotUtf8}),
    [](const auto& test_case) { return test_case.param.name; });

// Unlike at start, a language is in use here, so the failure is told with that language's own
// sentence and everything falls back to English.
TEST_F(StartUpTest, PickingABrokenLanguageKeepsTheOneShownAndSaysSoInItsWords) {
  const fs::path module = Module({{"Korean.ini", "Korean.ini"}, {"English.ini", "English.ini"}});
  const fs::path broken = platform::LanguageFolder(module) / "Broken.ini";
  testing_support::MakeBrokenFile(broken, BrokenFile::kBinary);
  ASSERT_TRUE(registry::RememberLanguage(registry::DefaultStorePath(), "English"));
  CMainForm& form = MakeForm(module);
  ui::ComboBox* languages = form.Combo(IDC_COMBO_LANGUAGE);
  // The rest means nothing unless English was really applied first, so this stops the test.
  ASSERT_EQ(languages->GetLBText(languages->GetCurSel()), QStringLiteral("English"));
  EXPECT_TRUE(form.StatusText().isEmpty());

  // The list offers a file by its name even when its content can't be read; the failure comes only
  // when it is picked.
  const int pick = languages->FindStringExact(-1, QStringLiteral("Broken"));
  languages->SetCurSel(pick);
  // Qt sends activated only for a user's choice, not for a selection made by code, so the test
  // sends it by hand.
  emit languages->activated(pick);
  EXPECT_EQ(form.StatusText(), Filled(FileText("English", "IDS_MSG_LANGUAGE_ERROR"),
                                      {QString::fromStdString(broken.string()), QStringLiteral("not UTF-8 or UTF-16 text")}));
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), FileText("English", "IDC_BUTTON_CONNECT"));
  EXPECT_EQ(form.Tabs()->tabText(CMainForm::kTabBasic), FileText("English", "IDD_PAGEDEF"));
  // The selection was moved to Broken above, so the window itself must have put it back.
  EXPECT_EQ(languages->GetLBText(languages->GetCurSel()), QStringLiteral("English"));
  EXPECT_EQ(registry::ReadRememberedLanguage(registry::DefaultStorePath()), "English");
}

TEST_F(StartUpTest, AFileWithAnUpperCaseExtensionIsListedAndLoads) {
  const fs::path module = Module({{"English.INI", "English.ini"}});
  // The remembered name differs in case from the file's, so the match between the two must ignore
  // case as well as the extension's case.
  ASSERT_TRUE(registry::RememberLanguage(registry::DefaultStorePath(), "english"));
  CMainForm& form = MakeForm(module);
  ui::ComboBox* languages = form.Combo(IDC_COMBO_LANGUAGE);
  ASSERT_EQ(languages->GetCount(), 1);
  EXPECT_EQ(languages->GetLBText(languages->GetCurSel()), QStringLiteral("English"));
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), FileText("English", "IDC_BUTTON_CONNECT"));
  EXPECT_TRUE(form.StatusText().isEmpty());
}

TEST_F(StartUpTest, AHostThatCannotBeUsedIsToldOnTheStatusLine) {
  const fs::path module = Module({{"Korean.ini", "Korean.ini"}});
  // In turn: no host, a port above 65535, a port that is no number, and a name under .invalid, a
  // domain reserved so that it never resolves.
  for (const char* host : {"", "127.0.0.1:70000", "127.0.0.1:port", "no-such-host.invalid"}) {
    SetArgs({std::string("ip=") + host});
    CMainForm& form = MakeForm(module);
    const QString told = Filled(FileText("Korean", "IDS_MSG_BADHOST"), {QString::fromUtf8(host)});
    // The message may come after the window is made, for instance once a name lookup has failed,
    // so it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return form.StatusText() == told; })) << host << ": " << form.StatusText().toStdString();
    EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION)) << host;
  }
}

}  // namespace
