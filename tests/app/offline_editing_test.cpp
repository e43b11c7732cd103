// A configuration file edited in the window with no controller: every page edits it, Save
// writes what was edited (a partial profile stays partial), unsaved changes are asked
// about before they would be lost, and a controller that answers can take the file through
// the restore preview.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <set>
#include <string>

#include "app/CConfigPreviewDlg.h"
#include "app/CMainForm.h"
#include "app/CMainFrm.h"
#include "app/offline_file.h"
#include "config/configuration_file.h"
#include "config/setting_values.h"
#include "document/CMainDoc.h"
#include "pages/firmware/CTabPageUPDATE.h"
#include "pages/CTabPageDEF.h"
#include "pages/CTabPageNETWORK.h"
#include "platform/language_texts.h"
#include "pages/projector/CSubPROJ1.h"
#include "pages/projector/CSubPROJ2.h"
#include "pages/projector/CTabPagePROJ.h"
#include "res/ids_basic_page.h"
#include "res/ids_main_form.h"
#include "res/ids_network_page.h"
#include "res/ids_projector_pjlink.h"
#include "res/ids_projector_rs232.h"
#include "res/ids_projector_page.h"
#include "res/ids_update_page.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/user_input.h"
#include "support/window_fixture.h"
#include "ui/combo_box.h"
#include "ui/file_dialog.h"
#include "ui/ip_address_edit.h"
#include "ui/message_box.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TypeAndLeave;
using testing_support::WaitUntil;

// The path comes from a macro set by the build, and both the form made in SetUp and the frames
// made in the unsaved-changes test get it.
const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

// Reads one setting as text. A failed lookup is recorded with the setting's name but doesn't stop
// the test, so the caller then compares whatever `value` holds, which starts as the empty string.
std::string Value(const config::Image& image, std::string_view name) {
  std::string value;
  EXPECT_TRUE(config::GetByName(name, image, &value, nullptr)) << name;
  return value;
}

// The image starts zeroed and takes the simulator's factory bytes from its beginning. The copy is
// bounded by the source alone, so the image must be at least as long as that memory.
config::Image FactoryImage() {
  const sim::Bytes bytes = sim::Simulator::FactoryMemory();
  config::Image image{};
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return image;
}

// Looks the key up in the language that is current at the time of the call, so an expected text
// must be fetched after any language change it should reflect.
QString Text(const char* key) { return QString::fromStdString(platform::CurrentLanguage().GetText(key)); }

// Drives a real main form over the document and proxy that the base fixture holds. Files go under
// `home_`, and the tests judge a save by reading the file back from disk.
class OfflineEditingTest : public testing_support::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    MakeForm(kModuleDir);
    // The language is fixed before the window is shown, so that texts compared later don't depend
    // on the settings of the machine running the test.
    form_->ApplyLanguage(QStringLiteral("English"));
    form_->show();
    form_->activateWindow();
    // The tests send key presses and move the focus, which need an active window. A fatal failure
    // here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // A whole configuration, as the window's export writes it, with `changes` by name.
  QString WriteFullFile(const QString& name, std::initializer_list<std::pair<const char*, const char*>> changes) {
    // Starting from factory memory lets a test work out the expected image on its own: the factory
    // image plus the same changes.
    config::Image image = FactoryImage();
    for (const auto& [setting, value] : changes) EXPECT_TRUE(config::SetByName(setting, image, value, nullptr));
    config::Configuration file;
    file.firmware = "1.2.3.4";
    file.image = image;
    // The MAC text and the settings list are both taken after the changes, so a changed
    // "network.mac" appears the same way in the image, the MAC note and the list.
    file.mac = config::MacText(image);
    for (const config::Setting& s : config::AllSettings()) file.settings.push_back({&s, config::ValueText(s, image)});
    const QString path = home_.filePath(name);
    EXPECT_TRUE(config::WriteConfigurationFile(path, file).ok());
    return path;
  }

  // Puts the bytes on disk exactly as given, so a test can write a profile naming just a few
  // settings, or a command set that isn't JSON. The QFile's destructor closes and flushes it
  // before the caller uses the path.
  QString WriteText(const QString& name, const QByteArray& json) {
    const QString path = home_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return path;
  }

  // A file that can't be read fails the test with the reader's message but still returns a
  // configuration, so the checks after it run too.
  static config::Configuration Read(const QString& path) {
    config::Configuration file;
    const config::FileResult read = config::ReadConfigurationFile(path, &file);
    EXPECT_TRUE(read.ok()) << read.message;
    return file;
  }

  // The names a saved profile gives.
  static std::set<std::string> NamesIn(const config::Configuration& saved) {
    // A set makes the comparison independent of the order in which the settings were written.
    std::set<std::string> names;
    for (const config::NamedValue& named : saved.settings) names.insert(std::string(named.setting->name));
    return names;
  }
  static void ClickBox(ui::TemplateDialog& page, int id) {
    auto* box = page.ControlAs<QAbstractButton>(id);
    ASSERT_NE(box, nullptr);
    // The click lands near the left edge, on the box itself. A check box can be wider than its
    // text, and Qt ignores a click on the empty part, so the widget's centre would not do.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
  }

  // Works the title out from the document, not from a window, so the tests without a main frame
  // can check the file name and the modified star.
  QString Title() const { return OfflineFile::Title(document_); }

  // Opens the file and shows the projector page, where the sub-page tests work.
  bool OpenOnProjectorPage(const QString& path) {
    if (!form_->OpenConfigurationFile(path)) return false;
    // A page in a tab widget is visible only while its tab is current, and the sub-page tests
    // assert visibility and send keys to its controls.
    form_->Tabs()->setCurrentIndex(CMainForm::kTabProjector);
    return true;
  }

  // Edits the basic page's beep, the projector's name and the web monitoring host.
  void EditEveryPage() {
    form_->Tabs()->setCurrentIndex(CMainForm::kTabBasic);
    // This toggles the box, so beep ends as true only when the file opened with it false.
    ClickBox(*form_->BasicPage(), IDC_PAD_CHECK_BEEP);
    form_->Tabs()->setCurrentIndex(CMainForm::kTabProjector);
    CTabPagePROJ& projector = *form_->ProjectorPage();
    TypeAndLeave(projector.Control(IDC_PROJ_EDIT_NAME), QStringLiteral("Hall 9"), projector.Control(IDC_PROJ_COMBO_TYPE));
    form_->Tabs()->setCurrentIndex(CMainForm::kTabNetwork);
    CTabPageNETWORK& network = *form_->NetworkPage();
    // The box is set by code and not by a click, so the dependent web controls are brought up to
    // date by an explicit call before the host is filled in.
    network.SetCheck(IDC_WEBMAN_CHECK_ENABLE, true);
    network.UpdateWebControls();
    // One field feeds two settings: "new.example:8080" is expected in the saved file as web.host
    // "new.example" and web.port "8080".
    network.SetText(IDC_WEBMAN_EDIT_HOST, QStringLiteral("new.example:8080"));
    network.ControlAs<QAbstractButton>(IDC_WEBMAN_BUTTON_OK)->click();
  }
};

// Follows one whole file from opening through edits on three pages to Ctrl+S, then compares the
// saved image with one built independently of the window.
TEST_F(OfflineEditingTest, EveryPageEditsTheFileAndSaveWritesWhatWasEdited) {
  // Both starting values differ from what EditEveryPage leaves, false against true and "Room 7"
  // against "Hall 9", so an edit that didn't arrive can't go unnoticed.
  const QString path = WriteFullFile("room.json", {{"basic.beep", "false"}, {"projector.name", "Room 7"}});
  ASSERT_TRUE(form_->OpenConfigurationFile(path));

  // The file's values, editable, with no controller; the firmware page says why it can't.
  EXPECT_EQ(Title(), QStringLiteral("ORVANE CONTROLLER \u2013 room.json"));
  EXPECT_TRUE(form_->Tabs()->isEnabled());
  EXPECT_FALSE(form_->BasicPage()->GetCheck(IDC_PAD_CHECK_BEEP));
  EXPECT_EQ(form_->ProjectorPage()->GetText(IDC_PROJ_EDIT_NAME), "Room 7");
  // With a file open, the button that saves to the file is shown and the one that saves to a
  // controller is hidden. The test of answering No checks the return to the controller's button.
  EXPECT_TRUE(form_->IsShown(IDC_BUTTON_SAVEFILE) && form_->IsEnabled(IDC_BUTTON_SAVEFILE));
  EXPECT_FALSE(form_->IsShown(IDC_BUTTON_SAVE));
  EXPECT_EQ(form_->UpdatePage()->GetText(IDC_FIRMWARE_STATIC_INFO2), Text("IDS_FW_NEEDS_CONTROLLER"));
  // Opening a file must not start a connection on its own.
  EXPECT_EQ(proxy_.SerialLink(), nullptr);

  EditEveryPage();
  EXPECT_TRUE(document_.IsModified());
  EXPECT_EQ(Title(), QStringLiteral("ORVANE CONTROLLER \u2013 room.json*"));

  // The edits moved the focus about, and a shortcut is delivered only in the active window, so the
  // form is activated again before Ctrl+S.
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
  // Fatal, because the checks below read the file this save should have written. The status line
  // is printed since it may tell why the save failed.
  ASSERT_FALSE(document_.IsModified()) << form_->StatusText().toStdString();
  EXPECT_EQ(Title(), QStringLiteral("ORVANE CONTROLLER \u2013 room.json"));

  const config::Configuration saved = Read(path);
  // Must be fatal: the image is dereferenced below, and a partial profile has none to compare.
  ASSERT_FALSE(saved.IsPartial());
  // Comparing whole images catches more than the five edited settings: a byte changed by a page
  // nobody touched would also show up here.
  config::Image expected = FactoryImage();
  // The first element is spelled as std::pair so that the list's element type can be deduced; the
  // bare braces after it are converted to that type.
  for (const auto& [name, value] : {std::pair{"basic.beep", "true"}, {"projector.name", "Hall 9"},
                                    {"web.enabled", "true"}, {"web.host", "new.example"}, {"web.port", "8080"}})
    ASSERT_TRUE(config::SetByName(name, expected, value, nullptr));
  EXPECT_EQ(*saved.image, expected);
  EXPECT_EQ(saved.firmware, "1.2.3.4");  // the file's own note is kept
}

// The status line's note on the open file follows a change of language.
TEST_F(OfflineEditingTest, FileNoteFollowsTheLanguage) {
  const QString path = WriteFullFile("room.json", {});
  ASSERT_TRUE(form_->OpenConfigurationFile(path));
  // A lambda and not a stored string, so each call formats the note in the language current at
  // that moment.
  const auto note = [] {
    return QString::fromStdString(platform::CurrentLanguage().GetFormattedText("IDS_MSG_FILE_OPENED", {"room.json"}));
  };
  const QString english = note();
  EXPECT_EQ(form_->StatusText(), english);
  ASSERT_TRUE(form_->ApplyLanguage(QStringLiteral("Korean")));
  // Guards the next check: if both languages gave the same note, a status line that never changed
  // would pass it.
  EXPECT_NE(note(), english);
  EXPECT_EQ(form_->StatusText(), note());
}

// Save As must offer the open file's name, write to the chosen path and move the document there,
// leaving the first file alone.
TEST_F(OfflineEditingTest, SaveAsAsksANameAndTheFileThenBelongsToIt) {
  const QString path = WriteFullFile("room.json", {});
  ASSERT_TRUE(form_->OpenConfigurationFile(path));
  ClickBox(*form_->BasicPage(), IDC_PAD_CHECK_BEEP);
  const QString other = home_.filePath("copy.json");
  std::vector<ui::FileDialogRequest> asked;
  // The handler stands in for the file dialog: it records the request and returns the chosen path
  // at once, so nothing waits for a user.
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest& r) {
    asked.push_back(r);
    return other;
  });
  EXPECT_TRUE(form_->SaveConfigurationFileAs());
  // The handler refers to locals of this test, so it is taken out before the first fatal check
  // that could leave the function.
  ui::SetFileDialogHandler({});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].initial_name, "room.json");
  EXPECT_EQ(document_.FilePath(), other);
  EXPECT_EQ(Read(path).image, FactoryImage());  // the first file stays as it was
  // The beep click made the document differ from factory memory, so a copy equal to it would mean
  // the edit was lost.
  EXPECT_NE(Read(other).image, FactoryImage());
}

// Checks how each kind of control shows a setting the profile doesn't name, then that saving adds
// just the settings the user gave.
TEST_F(OfflineEditingTest, PartialProfileShowsWhatItDoesNotNameAsNotSetAndStaysPartial) {
  const QString path = WriteText("profile.json", R"({"format": "orvane-configuration", "version": 1,
      "settings": {"basic.beep": true, "projector.name": "Hall", "network.ip": "10.0.0.7"}})");
  ASSERT_TRUE(form_->OpenConfigurationFile(path));
  CTabPageDEF& basic = *form_->BasicPage();
  CTabPageNETWORK& network = *form_->NetworkPage();
  EXPECT_EQ(basic.ControlAs<QCheckBox>(IDC_PAD_CHECK_BEEP)->checkState(), Qt::Checked);
  // The pages tell "not named" from "false" by the half-checked state. Edit fields show it as
  // empty, and lists as selection -1.
  EXPECT_EQ(basic.ControlAs<QCheckBox>(IDC_PWRMACRO_CHECK_PONPD)->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(basic.GetText(IDC_MOTOR_EDIT_PROJONDELAYM1).isEmpty());
  EXPECT_EQ(form_->ProjectorPage()->GetText(IDC_PROJ_EDIT_NAME), "Hall");
  EXPECT_EQ(form_->ProjectorPage()->Combo(IDC_PROJ_COMBO_TYPE)->GetCurSel(), -1);
  // Radio buttons have no third state, so an unnamed choice shows as neither of the two being
  // checked.
  EXPECT_FALSE(network.GetCheck(IDC_IPCONF_RADIO_DHCP0) || network.GetCheck(IDC_IPCONF_RADIO_DHCP1));
  EXPECT_TRUE(network.IpAddress(IDC_IPCONF_SUBNET)->IsBlank());
  EXPECT_TRUE(network.GetText(IDC_SYSETH_EDIT_CTRLPORT).isEmpty());
  EXPECT_EQ(network.ControlAs<QCheckBox>(IDC_WEBMAN_CHECK_ENABLE)->checkState(), Qt::PartiallyChecked);

  // A box shown as not set is set by the first click; the web half applied with its
  // fields as shown names only what was typed.
  ClickBox(basic, IDC_PWRMACRO_CHECK_PONPD);
  EXPECT_EQ(basic.ControlAs<QCheckBox>(IDC_PWRMACRO_CHECK_PONPD)->checkState(), Qt::Checked);
  network.SetText(IDC_WEBMAN_EDIT_INDEX, QStringLiteral("R-101"));
  // The button applies the whole web group while its enable box is still half checked. Only the
  // index was typed, so web.index is the one web name expected in the file.
  network.ControlAs<QAbstractButton>(IDC_WEBMAN_BUTTON_OK)->click();
  ASSERT_TRUE(form_->SaveConfigurationFile());

  const config::Configuration saved = Read(path);
  EXPECT_TRUE(saved.IsPartial());
  // Three names come from the file, and two from the edits: power.start.pd from the click and
  // web.index from the typed text.
  EXPECT_EQ(NamesIn(saved), (std::set<std::string>{"basic.beep", "power.start.pd", "network.ip", "projector.name", "web.index"}));
  // The profile is laid over a zeroed image, so the values read below come from the profile and
  // not from factory settings.
  const config::Image applied = saved.ApplyTo(config::Image{});
  EXPECT_EQ(Value(applied, "power.start.pd"), "true");
  EXPECT_EQ(Value(applied, "network.ip"), "10.0.0.7");
  EXPECT_EQ(Value(applied, "web.index"), "R-101");
}

// A 0 typed into a field shown as not set is the user's value, though the image held 0
// there already: the saved profile names it.
TEST_F(OfflineEditingTest, ZeroTypedIntoAFieldNotSetIsSaved) {
  const QString path = WriteText("zero.json", R"({"format": "orvane-configuration", "version": 1,
      "settings": {"basic.beep": true}})");
  ASSERT_TRUE(form_->OpenConfigurationFile(path));
  CTabPageDEF& basic = *form_->BasicPage();
  // The field has to be blank yet editable at the start; otherwise typing 0 would not test the
  // step from unnamed to named.
  ASSERT_TRUE(basic.GetText(IDC_MOTOR_EDIT_PROJONTIMEM2).isEmpty());
  ASSERT_TRUE(basic.IsEnabled(IDC_MOTOR_EDIT_PROJONTIMEM2));
  TypeAndLeave(basic.Control(IDC_MOTOR_EDIT_PROJONTIMEM2), QStringLiteral("0"), basic.Control(IDC_PAD_CHECK_BEEP));
  EXPECT_TRUE(document_.IsModified());
  ASSERT_TRUE(form_->SaveConfigurationFile());

  const config::Configuration saved = Read(path);
  // This is the check that matters. The value check below would read "0" from the zeroed image
  // even if the profile left the setting out.
  EXPECT_EQ(NamesIn(saved), (std::set<std::string>{"basic.beep", "motor.on.elevation.time"}));
  EXPECT_EQ(Value(saved.ApplyTo(config::Image{}), "motor.on.elevation.time"), "0");
}

// The projector's PJLink address given alone leaves the port unnamed, shown empty, and
// applying the address does not name the port with a value nobody chose.
TEST_F(OfflineEditingTest, PjLinkAddressAloneLeavesThePortUnnamed) {
  const QString path = WriteText("pjlink.json", R"({"format": "orvane-configuration", "version": 1,
      "settings": {"projector.control": "PJLINK", "pjlink.address": "10.0.0.5"}})");
  ASSERT_TRUE(OpenOnProjectorPage(path));
  CSubPROJ2& pjlink = *form_->ProjectorPage()->PjLinkPage();
  EXPECT_TRUE(pjlink.GetText(IDC_PROJPL_EDIT_CTRLPORT).isEmpty());
  pjlink.IpAddress(IDC_PROJPL_IPADDR)->SetText(QStringLiteral("10.0.0.6"));
  // The button applies the address while the port field beside it is empty. The saved names must
  // still be the two the file began with.
  pjlink.ControlAs<QAbstractButton>(IDC_PROJPL_BUTTON_IPSET)->click();
  ASSERT_TRUE(form_->SaveConfigurationFile());

  const config::Configuration saved = Read(path);
  EXPECT_EQ(NamesIn(saved), (std::set<std::string>{"projector.control", "pjlink.address"}));
  EXPECT_EQ(Value(saved.ApplyTo(config::Image{}), "pjlink.address"), "10.0.0.6");
}

// The two AV-mute boxes show one setting: both half checked while it is unnamed, and a
// click on one sets the setting with the other's part taken from the image. An input
// number left empty stays unnamed.
TEST_F(OfflineEditingTest, PjLinkAvMuteAndInputNumbersShowWhatIsNotSet) {
  const QString path = WriteText("mute.json", R"({"format": "orvane-configuration", "version": 1,
      "settings": {"projector.control": "PJLINK", "pjlink.input2": "31"}})");
  ASSERT_TRUE(OpenOnProjectorPage(path));
  CSubPROJ2& pjlink = *form_->ProjectorPage()->PjLinkPage();
  ASSERT_TRUE(pjlink.isVisible());
  EXPECT_EQ(pjlink.ControlAs<QCheckBox>(IDC_PROJPL_CHECK_CUTV)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(pjlink.ControlAs<QCheckBox>(IDC_PROJPL_CHECK_CUTA)->checkState(), Qt::PartiallyChecked);
  // Row 4 shows pjlink.input2 and the row before it is unnamed, so this pair of checks also
  // catches values shown one row off.
  EXPECT_TRUE(pjlink.GetText(ProjPlRowBase(3) + kProjPlInput).isEmpty());
  EXPECT_EQ(pjlink.GetText(ProjPlRowBase(4) + kProjPlInput), "31");
  // There is no controller to send a command to, so the row's button stays disabled even though
  // its file is open for editing.
  EXPECT_FALSE(pjlink.IsEnabled(ProjPlRowBase(1) + kProjPlButton));

  // The focus is put in an empty input field before the click elsewhere. Leaving it without typing
  // must not name that input, which the set of names below confirms.
  testing_support::Focus(pjlink.Control(ProjPlRowBase(3) + kProjPlInput));
  ClickBox(pjlink, IDC_PROJPL_CHECK_CUTV);
  EXPECT_EQ(pjlink.ControlAs<QCheckBox>(IDC_PROJPL_CHECK_CUTV)->checkState(), Qt::Checked);
  // A partial profile starts from nothing: the audio half is off.
  EXPECT_EQ(pjlink.ControlAs<QCheckBox>(IDC_PROJPL_CHECK_CUTA)->checkState(), Qt::Unchecked);
  ASSERT_TRUE(form_->SaveConfigurationFile());

  const config::Configuration saved = Read(path);
  EXPECT_EQ(NamesIn(saved), (std::set<std::string>{"projector.control", "pjlink.input2", "pjlink.av_mute"}));
  // With the picture box checked and the sound box clear, the single setting reads "picture".
  EXPECT_EQ(Value(saved.ApplyTo(config::Image{}), "pjlink.av_mute"), "picture");
}

// The RS-232 editor shows what a partial profile leaves unnamed as not set. A line list
// chosen names only its own setting; a command typed names only its text; leaving an empty
// row names nothing.
TEST_F(OfflineEditingTest, Rs232SettingsAPartialProfileDoesNotNameStayUnnamed) {
  const QString path = WriteText("rs232.json", R"({"format": "orvane-configuration", "version": 1,
      "settings": {"projector.control": "RS232", "rs232.baud": "9600", "rs232.power_on.command": "50 4F 4E 0D"}})");
  ASSERT_TRUE(OpenOnProjectorPage(path));
  CSubPROJ1& rs232 = *form_->ProjectorPage()->Rs232Page();
  ASSERT_TRUE(rs232.isVisible());
  EXPECT_GE(rs232.Combo(IDC_PROJRS_COMBO_BAUDRATE)->GetCurSel(), 0);
  // Only the baud rate and the power-on command text are named. The send count in the same row as
  // that command is a setting of its own and must still show as not set.
  for (const int list : {IDC_PROJRS_COMBO_DATABITS, IDC_PROJRS_COMBO_STOPBITS, IDC_PROJRS_COMBO_PARITY,
                         ProjRsRowBase(1) + kProjRsSendCount, ProjRsRowBase(2) + kProjRsInterval})
    EXPECT_EQ(rs232.Combo(list)->GetCurSel(), -1) << list;
  EXPECT_EQ(rs232.ControlAs<QCheckBox>(IDC_PROJRS_CHECK_CHARMODE)->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(rs232.GetText(ProjRsRowBase(1) + kProjRsEdit).isEmpty());
  EXPECT_TRUE(rs232.GetText(ProjRsRowBase(2) + kProjRsEdit).isEmpty());
  EXPECT_FALSE(rs232.IsEnabled(ProjRsRowBase(1) + kProjRsButton));  // nothing to try a command on

  QWidget* data_bits = rs232.Control(IDC_PROJRS_COMBO_DATABITS);
  testing_support::Focus(data_bits);
  // The End key picks the list's last entry as a user would, which is saved as "9" for the data
  // bits.
  QTest::keyClick(data_bits, Qt::Key_End);
  // Row 3 holds the first input's command. Its send count and interval are left alone and must not
  // appear among the saved names.
  TypeAndLeave(rs232.Control(ProjRsRowBase(3) + kProjRsEdit), QStringLiteral("01 02"),
               rs232.Control(ProjRsRowBase(4) + kProjRsEdit));
  // Moving on to row 5 makes the focus leave row 4, where nothing was typed, so an empty row is
  // both entered and left before the save.
  testing_support::Focus(rs232.Control(ProjRsRowBase(5) + kProjRsEdit));
  ASSERT_TRUE(form_->SaveConfigurationFile());

  const config::Configuration saved = Read(path);
  // The three names the file began with, plus the data bits chosen from the list and the one
  // command typed.
  EXPECT_EQ(NamesIn(saved), (std::set<std::string>{"projector.control", "rs232.baud", "rs232.data_bits",
                                                   "rs232.power_on.command", "rs232.input1.command"}));
  const config::Image applied = saved.ApplyTo(config::Image{});
  EXPECT_EQ(Value(applied, "rs232.data_bits"), "9");
  EXPECT_EQ(Value(applied, "rs232.input1.command"), "01 02");
}

// A command set imported into a partial profile gives every RS-232 setting, those equal
// to what the editor showed included: all of them are named and none is shown as not set.
TEST_F(OfflineEditingTest, CommandSetImportedIntoAPartialProfileNamesItWhole) {
  const QString path = WriteText("import.json", R"({"format": "orvane-configuration", "version": 1,
      "settings": {"projector.control": "RS232"}})");
  // The set gives just the line settings and one command, so the other RS-232 settings can only be
  // named by the import filling them in.
  const QString commands = WriteText("hall.ini", "[PROJECTOR]\nSERIAL_INFO=19200, 8, 1, 0\nPOWER_ON=01 02 0d\n");
  ASSERT_TRUE(OpenOnProjectorPage(path));
  CTabPagePROJ& projector = *form_->ProjectorPage();
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest&) { return commands; });
  projector.ControlAs<QAbstractButton>(IDC_PROJ_BUTTON_FILEIMPORT)->click();
  ui::SetFileDialogHandler({});
  EXPECT_EQ(projector.Rs232Page()->Combo(IDC_PROJRS_COMBO_PARITY)->GetCurSel(), 0);
  // The set says nothing about row 8, yet its list must show its first entry and not -1, because
  // an import names the whole group.
  EXPECT_EQ(projector.Rs232Page()->Combo(ProjRsRowBase(8) + kProjRsInterval)->GetCurSel(), 0);
  // Once the setting is named, the box drops its third state, so a later click can't bring it back
  // to half checked.
  EXPECT_FALSE(projector.Rs232Page()->ControlAs<QCheckBox>(IDC_PROJRS_CHECK_CHARMODE)->isTristate());
  ASSERT_TRUE(form_->SaveConfigurationFile());

  // Importing also names the projector, so projector.name is expected beside the RS-232 settings.
  // Those are gathered from the settings table by their prefix, so a new one is covered without
  // changing this test.
  std::set<std::string> expected = {"projector.control", "projector.name"};
  for (const config::Setting& s : config::AllSettings())
    if (s.name.substr(0, 6) == "rs232.") expected.insert(std::string(s.name));
  EXPECT_EQ(NamesIn(Read(path)), expected);
}

// Opening another file, closing the window and connecting each ask first about unsaved
// changes: Yes saves them, No lets them go, Cancel stays with the file.
TEST_F(OfflineEditingTest, UnsavedChangesAreAskedAboutBeforeTheyWouldBeLost) {
  enum class Action { kOpenAnother, kClose, kConnect };
  // `goes_on` tells whether the action is carried out after the answer, and `saved` whether the
  // edit is found in room.json on disk.
  struct Case {
    Action action;
    int answer;
    bool goes_on;
    bool saved;
  };
  const Case cases[] = {
      {Action::kOpenAnother, ui::IDCANCEL, false, false}, {Action::kOpenAnother, ui::IDNO, true, false},
      {Action::kOpenAnother, ui::IDYES, true, true},      {Action::kClose, ui::IDCANCEL, false, false},
      {Action::kClose, ui::IDNO, true, false},            {Action::kClose, ui::IDYES, true, true},
      {Action::kConnect, ui::IDCANCEL, false, false},     {Action::kConnect, ui::IDYES, true, true},
  };
  const QString other = WriteFullFile("other.json", {});
  for (const Case& c : cases) {
    // Labels a failure with the action's number and the answer; closing, for example, starts with
    // "1/".
    const std::string what = std::to_string(static_cast<int>(c.action)) + "/" + std::to_string(c.answer);
    // The document and the proxy are shared by all the cases while the frame is new each time, so
    // the link is reset here and the document closed at the end.
    proxy_.Reset();
    CMainFrm frame(kModuleDir, document_);
    frame.Form()->ApplyLanguage(QStringLiteral("English"));
    frame.show();
    // Writing the file anew puts the factory image back after a case that answered Yes, which the
    // comparison on disk relies on.
    const QString path = WriteFullFile("room.json", {});
    ASSERT_TRUE(frame.Form()->OpenConfigurationFile(path)) << what;
    ClickBox(*frame.Form()->BasicPage(), IDC_PAD_CHECK_BEEP);
    ASSERT_TRUE(document_.IsModified()) << what;
    EXPECT_TRUE(frame.windowTitle().endsWith(u'*')) << what;

    std::vector<ui::MessageBoxRequest> asked;
    // Installed only after the file is open and edited, so that `asked` counts just the questions
    // raised by the action under test.
    ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& r) {
      asked.push_back(r);
      return c.answer;
    });
    bool went_on = false;
    switch (c.action) {
      case Action::kOpenAnother:
        went_on = frame.Form()->OpenConfigurationFile(other);
        break;
      case Action::kClose:
        // QWidget::close returns false when the close event is refused, which is how Cancel shows
        // here.
        went_on = frame.close();
        break;
      case Action::kConnect:
        frame.Form()->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
        // Connecting has no result to return, so a serial link held by the proxy counts as having
        // gone on.
        went_on = proxy_.SerialLink() != nullptr;
        break;
    }
    ASSERT_EQ(asked.size(), 1u) << what;
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("room.json"))) << what;
    EXPECT_EQ(went_on, c.goes_on) << what;
    // Judges the save by the file itself: it differs from the factory image only if the toggled
    // beep was written.
    EXPECT_EQ(Read(path).image != FactoryImage(), c.saved) << what;
    if (!c.goes_on) {
      EXPECT_TRUE(document_.IsModified() && document_.FilePath() == path) << what;
    }
    // After Cancel the document still holds unsaved changes. Closing it keeps them from reaching
    // the next case, whose opening would otherwise meet a modified file.
    document_.CloseFile();
  }
}

// Adds a simulated controller behind a serial port to an already open file, so a test only has to
// choose the answer given when the controller replies.
class FileToControllerTest : public OfflineEditingTest {
 protected:
  void SetUp() override {
    OfflineEditingTest::SetUp();
    UseSerialPorts(pty_);
    // The file comes from another box: its MAC and fixed address stay unchecked.
    path_ = WriteFullFile("room.json", {{"projector.name", "Hall 9"},
                                        {"network.mac", "02:00:00:00:00:09"},
                                        {"network.ip", "10.0.0.9"}});
    ASSERT_TRUE(form_->OpenConfigurationFile(path_));
  }

  // Answers the question asked when the controller answers, and the preview.
  void Connect(int answer) {
    // The handler gives the same answer to every question and stays in place until Connect
    // returns, so it covers whatever is asked while the wait below runs.
    ui::ScopedMessageBoxHandler box([&](const ui::MessageBoxRequest& r) {
      asked_.push_back(r);
      return answer;
    });
    // A timer looks for the preview, because the dialog opens while events are being handled and
    // no code of this function is free to act on it. The timer is started before the click so as
    // not to miss it.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [this, poll] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<CConfigPreviewDlg*>(w);
        if (preview == nullptr || !preview->isVisible()) continue;
        // Stopped before Apply is pressed, so that no later tick can handle the same dialog twice.
        // It is deleted later, not at once, because this code runs from its own signal.
        poll->stop();
        poll->deleteLater();
        // The ticked rows are noted before Apply, while the table still exists. The tool tip is
        // used because it holds the setting's name.
        for (int row = 0; row < preview->Table()->rowCount(); ++row) {
          const QTableWidgetItem* item = preview->Table()->item(row, CConfigPreviewDlg::kColumnSetting);
          if (item->checkState() == Qt::Checked) checked_ << item->toolTip();
        }
        preview->ApplyButton()->click();
        return;
      }
    });
    poll->start(10);
    form_->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
    // Both conditions are needed: the link must be up and the document must have stopped being a
    // file, which happens only after the question, and any preview, has been dealt with.
    ASSERT_TRUE(WaitUntil([this] { return Connected() && !document_.IsFile(); }));
    // With Yes the timer has already removed itself when it found the preview, so its pointer must
    // not be used again. With No there is no preview and the timer is still running.
    if (answer != ui::IDYES) {
      poll->stop();
      poll->deleteLater();
    }
  }

  sim::Simulator controller_;
  // Members are initialised in the order they are declared, so `pty_` has to stay after the
  // controller that starts the port.
  std::string pty_ = controller_.StartPty();
  QString path_;
  std::vector<ui::MessageBoxRequest> asked_;
  QStringList checked_;
};

// Yes leads through the preview to a write, and the controller keeps its own MAC and address
// though the file holds others.
TEST_F(FileToControllerTest, YesWritesTheFileThroughThePreviewKeepingTheIdentity) {
  Connect(ui::IDYES);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].text.contains(QStringLiteral("room.json")));
  // The MAC and the fixed address differ from the controller's too, but the preview leaves them
  // unticked, so the name is the only row applied.
  EXPECT_EQ(checked_, QStringList{"projector.name"});
  // An idle form alone proves nothing, since it may be idle before the write begins. The new name
  // in the proxy's memory must be there as well.
  ASSERT_TRUE(WaitUntil([this] {
    return form_->RunningOperation() == CMainForm::Operation::kNone &&
           Value(config::ImageOf(proxy_.Memory()), "projector.name") == "Hall 9";
  })) << form_->StatusText().toStdString();
  config::Image held{};
  // Taken from the simulator and not from the proxy, so the checks below show what really reached
  // the controller.
  const sim::Bytes memory = controller_.Memory();
  std::copy(memory.begin(), memory.end(), held.begin());
  EXPECT_EQ(Value(held, "projector.name"), "Hall 9");
  EXPECT_EQ(Value(held, "network.mac"), Value(FactoryImage(), "network.mac"));
  EXPECT_EQ(Value(held, "network.ip"), Value(FactoryImage(), "network.ip"));
  EXPECT_EQ(form_->ProjectorPage()->GetText(IDC_PROJ_EDIT_NAME), "Hall 9");
  EXPECT_EQ(Title(), QStringLiteral("ORVANE CONTROLLER"));
}

// No drops the file in favour of what the controller holds: the factory name replaces "Hall 9" on
// the page and no block is written.
TEST_F(FileToControllerTest, NoClosesTheFileAndShowsTheControllerWritingNothing) {
  Connect(ui::IDNO);
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kBlockWrite), 0);
  EXPECT_EQ(form_->ProjectorPage()->GetText(IDC_PROJ_EDIT_NAME),
            QString::fromStdString(Value(FactoryImage(), "projector.name")));
  EXPECT_TRUE(form_->IsShown(IDC_BUTTON_SAVE));
  EXPECT_FALSE(form_->IsShown(IDC_BUTTON_OPENFILE));
  // The file's RS-232 editor could not try commands; the controller's can.
  EXPECT_TRUE(form_->ProjectorPage()->Rs232Page()->IsEnabled(ProjRsRowBase(1) + kProjRsButton));
}

}  // namespace

namespace {

// Changed while the search ran, the file is asked about again when the user declines to
// write it: Cancel ends the connection and keeps the file as it is.
TEST_F(FileToControllerTest, ChangesMadeDuringTheSearchCanBeKeptInsteadOfTheController) {
  std::vector<QString> asked;
  // Used in the order asked: No to writing the file, then Cancel to losing its changes. Any
  // further question also gets Cancel, so a surplus one can't save or write anything.
  const int answers[] = {ui::IDNO, ui::IDCANCEL};
  ui::ScopedMessageBoxHandler box([&](const ui::MessageBoxRequest& r) {
    asked.push_back(r.text);
    return asked.size() <= std::size(answers) ? answers[asked.size() - 1] : ui::IDCANCEL;
  });
  form_->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
  ClickBox(*form_->BasicPage(), IDC_PAD_CHECK_BEEP);  // before the controller's reply is taken
  // Waits for the end of the whole exchange: both questions asked and the link given up again.
  ASSERT_TRUE(WaitUntil([&] { return asked.size() == 2 && proxy_.SerialLink() == nullptr; }))
      << asked.size() << " " << form_->StatusText().toStdString();
  // Only the first line of each message is compared, with the file name filled in. That is enough
  // to tell which question came first.
  const auto first_line = [](const char* key) {
    return QString::fromStdString(platform::CurrentLanguage().GetFormattedText(key, {std::string("room.json")}))
        .section(u'\n', 0, 0);
  };
  EXPECT_TRUE(asked[0].startsWith(first_line("IDS_MSG_FILE_TO_CONTROLLER"))) << asked[0].toStdString();
  EXPECT_TRUE(asked[1].startsWith(first_line("IDS_MSG_FILE_UNSAVED"))) << asked[1].toStdString();
  // The document must be exactly as it was before connecting: still a file, still modified and
  // open for editing.
  EXPECT_TRUE(document_.IsFile() && document_.IsModified());
  EXPECT_EQ(Title(), QStringLiteral("ORVANE CONTROLLER \u2013 room.json*"));
  EXPECT_TRUE(form_->Tabs()->isEnabled());
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kBlockWrite), 0);
}

}  // namespace
