// Buttons 1031 and 1032 of the main form against the simulated controller, the import
// preview, and the backup made before a factory reset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QSet>
#include <filesystem>

#include "app/CConfigPreviewDlg.h"
#include "app/CMainForm.h"
#include "app/setting_labels.h"
#include "config/configuration_file.h"
#include "config/setting_values.h"
#include "pages/firmware/CTabPageUPDATE.h"
#include "pages/CTabPageDEF.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "res/ids_main_form.h"
#include "res/ids_update_page.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntil;

// Defined by the build. Both the forms and the language files are loaded from this folder, so the
// texts the tests compare are read from there.
const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

// The copy has no bound of its own, so `bytes` must not be longer than an image; with fewer bytes
// the rest of the image would not be filled.
config::Image ImageOf(const sim::Bytes& bytes) {
  config::Image image;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return image;
}

sim::Bytes BytesOf(const config::Image& image) { return sim::Bytes(image.begin(), image.end()); }

// Drives a main form through its buttons while a simulated controller answers on a
// pseudo-terminal. Tests compare what the form shows with the simulator's memory and its request
// counts, so a result is judged from both ends of the line.
class ConfigurationWindowTest : public testing_support::WindowFixture<> {
 protected:
  // The simulator's terminal is made the serial port before the form is built. English is set
  // last, on the finished form, because the tests compare captions and status texts word for word.
  void SetUp() override {
    WindowFixture::SetUp();
    UseSerialPorts(pty_);
    MakeForm(kModuleDir);
    form_->ApplyLanguage(QStringLiteral("English"));
  }
  void TearDown() override {
    // The handlers the tests install often capture locals of the test body by reference. Those are
    // gone by now, so the handler is dropped before the base class takes the window down.
    ui::SetFileDialogHandler({});
    WindowFixture::TearDown();
  }

  void Click(int id) { form_->ControlAs<QAbstractButton>(id)->click(); }
  // Connecting completes while events are processed, hence the wait. The same button also
  // disconnects, so this is for a form that is not connected. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void Connect() {
    Click(IDC_BUTTON_CONNECT);
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  }
  // Every file dialog picks `path`.
  void PickFile(const QString& path) {
    ui::SetFileDialogHandler([path](const ui::FileDialogRequest&) { return path; });
  }
  // Acts on the preview once it shows (it runs an event loop of its own).
  static void OnPreview(std::function<void(CConfigPreviewDlg&)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<CConfigPreviewDlg*>(w);
        // A dialog that exists but is not on screen yet is passed over; the next tick, 10 ms
        // later, looks again.
        if (preview == nullptr || !preview->isVisible()) continue;
        // Stopped before `act` runs, since `act` may process events and a further tick would then
        // act on the same dialog twice. The timer is deleted later rather than here because this
        // code runs inside its own signal.
        poll->stop();
        poll->deleteLater();
        act(*preview);
        return;
      }
    });
    poll->start(10);
  }
  QString Status() const { return form_->StatusText(); }

  // Must stay declared above `pty_`: members are initialised in declaration order, and `pty_` gets
  // its value by calling StartPty() on this object.
  sim::Simulator controller_;
  std::string pty_ = controller_.StartPty();
};

}  // namespace

TEST_F(ConfigurationWindowTest, ExportThenImportRestoresTheControllerAndThePages) {
  // Without a controller there is nothing to export or import to, so both buttons stay hidden
  // until the connection is up.
  EXPECT_FALSE(form_->IsShown(IDC_BUTTON_SAVE));
  EXPECT_FALSE(form_->IsShown(IDC_BUTTON_LOAD));
  Connect();
  EXPECT_TRUE(form_->IsShown(IDC_BUTTON_SAVE) && form_->IsEnabled(IDC_BUTTON_SAVE));
  EXPECT_TRUE(form_->IsShown(IDC_BUTTON_LOAD) && form_->IsEnabled(IDC_BUTTON_LOAD));

  const QString path = home_.filePath("room.json");
  std::vector<ui::FileDialogRequest> asked;
  // Keeps each request, to check how the dialog was asked for, and answers with the same path
  // throughout.
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest& r) {
    asked.push_back(r);
    return path;
  });
  Click(IDC_BUTTON_SAVE);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_TRUE(asked[0].initial_name.endsWith(QDate::currentDate().toString("yyyyMMdd") + ".json"));
  config::Configuration saved;
  ASSERT_TRUE(config::ReadConfigurationFile(path, &saved).ok());
  const sim::Bytes original = controller_.Memory();
  // The file must hold the whole memory byte for byte, not just the settings that have names; the
  // final comparison with `original` depends on it.
  EXPECT_EQ(BytesOf(*saved.image), original);
  EXPECT_TRUE(Status().contains(path));

  // Someone changes the room; the saved file puts it back.
  config::Image changed = ImageOf(original);
  // Bit 0 of byte 0 is the beep. Storing the opposite of what is there makes the setting differ
  // whatever state the simulator starts in.
  const bool beep_was_on = (changed[0] & 1) != 0;
  ASSERT_TRUE(config::SetByName("basic.beep", changed, beep_was_on ? "false" : "true", nullptr));
  ASSERT_TRUE(config::SetByName("web.host", changed, "elsewhere.example", nullptr));
  // Written straight into the simulator, so the form knows nothing of it until it reads the
  // controller again.
  controller_.LoadMemory(BytesOf(changed));
  proxy_.Reset();  // connect afresh so the window shows the changed room
  Connect();
  // Proves that the window has read the changed room. Otherwise the check after the import could
  // pass on a box that had never moved.
  ASSERT_EQ(form_->BasicPage()->GetCheck(2103), !beep_was_on);

  QStringList rows;
  QString counts;
  // Rows and counts are copied out while the dialog is open, because clicking Apply ends it and
  // the checks come afterwards.
  OnPreview([&](CConfigPreviewDlg& preview) {
    for (int row = 0; row < preview.Table()->rowCount(); ++row)
      rows << preview.Table()->item(row, CConfigPreviewDlg::kColumnSetting)->text();
    counts = preview.CountsLabel()->text();
    // The images differ only in two named settings and the file comes from this same controller,
    // so there is nothing to remark on.
    EXPECT_TRUE(preview.NotesText().isEmpty()) << preview.NotesText().toStdString();
    preview.ApplyButton()->click();
  });
  PickFile(path);
  Click(IDC_BUTTON_LOAD);
  // Named by their labels, as the pages name them.
  EXPECT_EQ(rows, (QStringList{"Key beep", "Monitoring server"}));
  // Differing and equal settings together make up the full list: with two that differ, the label
  // must give the list's size less 2 for the rest.
  EXPECT_TRUE(counts.startsWith("2 settings differ, " + QString::number(config::AllSettings().size() - 2)));
  // The restore goes on after the click has returned. The status text is waited for because it
  // appears only once the values have been read back.
  ASSERT_TRUE(WaitUntil([&] { return Status() == "2 settings restored and verified by reading them back."; }, 5s))
      << Status().toStdString();
  EXPECT_EQ(controller_.Memory(), original);
  // The basic page must follow the restored memory without a new connection, and the controls must
  // be usable again once the restore is over.
  EXPECT_EQ(form_->BasicPage()->GetCheck(2103), beep_was_on);
  EXPECT_TRUE(form_->Tabs()->isEnabled());
  EXPECT_TRUE(form_->IsEnabled(IDC_BUTTON_CONNECT));
}

// The file dialogs start where the last configuration file was, in this run and the next.
TEST_F(ConfigurationWindowTest, FileDialogsStartInTheFolderLastUsed) {
  Connect();
  // The folder is created up front, as the export is only expected to write a file into it.
  QDir().mkpath(home_.filePath("rooms"));
  const QString path = home_.filePath("rooms/101.json");
  std::vector<QString> folders;
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest& r) {
    folders.push_back(r.initial_folder);
    // Only the first dialog picks a file. The later two calls are there to record the folder they
    // were opened with.
    return folders.size() == 1 ? path : QString();
  });
  Click(IDC_BUTTON_SAVE);
  ASSERT_TRUE(QFile::exists(path));
  Click(IDC_BUTTON_LOAD);
  // Destroying the form and building another stands for a new run of the program: the folder can
  // then no longer come from anything the first form held in memory.
  form_.reset();
  proxy_.Reset();
  MakeForm(kModuleDir);
  Connect();
  Click(IDC_BUTTON_LOAD);
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[1], home_.filePath("rooms"));
  EXPECT_EQ(folders[2], home_.filePath("rooms"));
}

TEST_F(ConfigurationWindowTest, ImportPutsBackTheBytesNoSettingShowsAndCountsThem) {
  Connect();
  const config::Image controller = ImageOf(controller_.Memory());
  // A byte that changes no setting's value, and one setting.
  int hidden = -1;
  // Searches for the first byte where flipping the bits of 0x5A leaves each setting's value as it
  // was. Byte 0 is such a byte: its only setting is the beep in bit 0, and 0x5A (binary 0101 1010)
  // has that bit clear. Searching instead of naming an offset keeps the test valid if the layout
  // of the settings changes.
  for (std::size_t offset = 0; offset < controller.size() && hidden < 0; ++offset) {
    config::Image probe = controller;
    probe[offset] ^= 0x5A;
    bool shown = false;
    for (const config::Setting& setting : config::AllSettings())
      shown = shown || !config::SameValue(setting, controller, probe);
    if (!shown) hidden = static_cast<int>(offset);
  }
  // Without such a byte the test would have nothing to prove, and -1 would be used as an index
  // below.
  ASSERT_GE(hidden, 0);
  config::Image file = controller;
  file[static_cast<std::size_t>(hidden)] ^= 0x5A;
  ASSERT_TRUE(config::SetByName("web.path", file, "/other", nullptr));
  config::Configuration configuration;
  // The MAC is taken from the image itself, which still has the controller's own, so the import
  // sees a file of this controller.
  configuration.mac = config::MacText(file);
  configuration.image = file;
  const QString path = home_.filePath("exact.json");
  ASSERT_TRUE(config::WriteConfigurationFile(path, configuration).ok());

  QString notes;
  OnPreview([&](CConfigPreviewDlg& preview) {
    notes = preview.NotesText();
    preview.ApplyButton()->click();
  });
  PickFile(path);
  Click(IDC_BUTTON_LOAD);
  // The count is of bytes, not bits: four bits were flipped, all in one byte, so the note says 1.
  EXPECT_TRUE(notes.contains("Bytes that no setting shows differ as well (1)")) << notes.toStdString();
  // The whole memory is compared, so restoring web.path alone would not be enough; the hidden byte
  // has to arrive as well.
  ASSERT_TRUE(WaitUntil([&] { return controller_.Memory() == BytesOf(file); }, 5s));
}

TEST_F(ConfigurationWindowTest, LostWriteIsReportedNotCalledRestored) {
  Connect();
  config::Image file = ImageOf(controller_.Memory());
  ASSERT_TRUE(config::SetByName("web.path", file, "/other", nullptr));
  config::Configuration configuration;
  configuration.mac = config::MacText(file);
  configuration.image = file;
  const QString path = home_.filePath("other.json");
  ASSERT_TRUE(config::WriteConfigurationFile(path, configuration).ok());

  // 0x23F lies 64 bytes before 0x27F, the address at which the write plan for web.index starts.
  // The simulator loses this write, so only reading back can reveal that the value never arrived.
  controller_.SetLostWriteAddress(0x23F);  // the write carrying web.path
  std::vector<ui::MessageBoxRequest> boxes;
  // Answers in place of a user; a real message box would hold up the test. The requests are kept
  // so that text and caption can be checked.
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& r) {
    boxes.push_back(r);
    return ui::IDOK;
  });
  OnPreview([](CConfigPreviewDlg& preview) { preview.ApplyButton()->click(); });
  PickFile(path);
  Click(IDC_BUTTON_LOAD);
  // The error comes only after the write and the read-back, so it is waited for rather than
  // expected straight after the click.
  ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }, 10s));
  EXPECT_TRUE(boxes[0].text.contains("Monitoring path")) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].caption, "Restore error");
  // The file differs from the controller in web.path alone, so one setting was chosen, and as its
  // write was lost none was verified.
  EXPECT_EQ(Status(), "Only 0 of 1 settings verified.");
}

TEST_F(ConfigurationWindowTest, BrokenFileIsToldAndChangesNothing) {
  Connect();
  const QString path = home_.filePath("broken.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The address has three parts instead of four. Format and version are in order, so the refusal
  // must come from the value itself.
  file.write(R"({"format": "orvane-configuration", "version": 1, "settings": {"network.ip": "10.0.0"}})");
  file.close();
  std::vector<ui::MessageBoxRequest> boxes;
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& r) {
    boxes.push_back(r);
    return ui::IDOK;
  });
  // Reset after connecting and not again, so the count at the end covers both import attempts, the
  // English and the Korean one.
  controller_.ResetStats();
  PickFile(path);
  Click(IDC_BUTTON_LOAD);
  // No wait here: the box must have been raised by the time the click returns, before any preview
  // is shown.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains("network.ip")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(path + ": IP address (network.ip): expected an IPv4 address such as "
                                     "192.168.0.10"))
      << boxes[0].text.toStdString();
  // In Korean the reason is Korean too, the setting named by its Korean label.
  ASSERT_TRUE(form_->ApplyLanguage(QStringLiteral("Korean")));
  Click(IDC_BUTTON_LOAD);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].text.contains(
      path + QString::fromUtf8(": IP 주소 (network.ip): 192.168.0.10과 같은 IPv4 주소를 입력해야 합니다")))
      << boxes[1].text.toStdString();
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kBlockWrite), 0);
}

TEST(ConfigPreview, IdentityOfAnotherControllerIsLeftUnchecked) {
  // These tests have no main form to choose a language, so they set it themselves before a dialog
  // builds its texts.
  platform::CurrentLanguage().SetCurrentFile(platform::LanguageFile(kModuleDir, "English"));
  config::Image controller{};
  config::Image file{};
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"network.mac", "00:1A:2B:3C:4D:5E"}, {"network.ip", "10.0.0.9"}, {"web.index", "room-9"},
           {"network.gateway", "10.0.0.1"}}) {
    ASSERT_TRUE(config::SetByName(name, file, value, nullptr));
  }
  const config::Comparison comparison = config::Compare(controller, file);
  // Builds the preview twice over the same comparison, changing only whether the file belongs to
  // another controller, and returns the names of the settings ticked at the start.
  auto checked = [&](bool other) {
    CConfigPreviewDlg::Notes notes;
    notes.other_controller = other;
    notes.file_mac = "00:1A:2B:3C:4D:5E";
    notes.file_firmware = "2.0.0.0";
    notes.controller_firmware = "2.1.0.0";
    CConfigPreviewDlg preview(comparison, notes);
    QStringList names;
    // The name is a view with a length, so the length is passed along instead of relying on a
    // terminating zero.
    for (const config::Setting* s : preview.Chosen()) names << QString::fromUtf8(s->name.data(), static_cast<qsizetype>(s->name.size()));
    EXPECT_TRUE(preview.NotesText().contains("2.0.0.0"));
    // Both firmware versions differ in either case, but the file's MAC is worth telling only when
    // it belongs to another controller.
    EXPECT_EQ(preview.NotesText().contains("00:1A:2B:3C:4D:5E"), other);
    return names;
  };
  // The order follows the settings list, not the order in which the values were set above. The MAC
  // is left unticked even for the controller's own file.
  EXPECT_EQ(checked(false), (QStringList{"network.ip", "network.gateway", "web.index"}));
  // The IP address and web.index identify one controller and are left out, as is the MAC. The
  // gateway carries no identity, so it stays ticked for a foreign file too.
  EXPECT_EQ(checked(true), (QStringList{"network.gateway"}));
}

// A profile that names no controller says so, rather than showing an empty MAC.
TEST(ConfigPreview, FileWithoutMacSaysItNamesNoController) {
  platform::CurrentLanguage().SetCurrentFile(platform::LanguageFile(kModuleDir, "English"));
  config::Image controller{};
  config::Image file{};
  // On an image of zeros this clears a bit that is already clear, so the two images are equal. The
  // note about the missing MAC must therefore not depend on any setting differing.
  ASSERT_TRUE(config::SetByName("basic.beep", file, "false", nullptr));
  CConfigPreviewDlg::Notes notes;
  notes.other_controller = true;
  CConfigPreviewDlg preview(config::Compare(controller, file), notes);
  EXPECT_TRUE(preview.NotesText().contains("names no controller")) << preview.NotesText().toStdString();
  EXPECT_FALSE(preview.NotesText().contains("MAC ?"));
}

// In either language every setting has a label of its own, never the file's name.
TEST(ConfigPreview, EverySettingHasItsOwnLabelInEachLanguage) {
  for (const char* language : {"Korean", "English"}) {
    // A result that tests true ends the test here, before labels are compared in whichever
    // language happened to be current.
    ASSERT_FALSE(platform::CurrentLanguage().SetCurrentFile(platform::LanguageFile(kModuleDir, language)));
    // Starts empty for each language: labels must differ within one language, while the same word
    // may well serve in both.
    QSet<QString> seen;
    for (const config::Setting& s : config::AllSettings()) {
      const QString label = app::SettingLabel(s);
      const QString name = QString::fromUtf8(s.name.data(), static_cast<qsizetype>(s.name.size()));
      // A label equal to the setting's name would mean that no text was found for it. A '%' left
      // in a label would be a place marker that was never filled in.
      EXPECT_NE(label, name) << language;
      EXPECT_FALSE(label.contains(u'%')) << label.toStdString();
      EXPECT_FALSE(seen.contains(label)) << language << ": " << label.toStdString();
      seen.insert(label);
    }
  }
}

TEST(ConfigPreview, ValuesAreShownInWordsOfTheLanguage) {
  // `controller` and `file` are the values as a configuration file spells them; the arrays hold
  // what the table must show instead. For example, `0.5` is shown as "0.5 s" in English, and
  // `unset` as "not set".
  const struct {
    const char* setting;
    const char* controller;
    const char* file;
    const char* korean[3];  // label, controller value, file value
    const char* english[3];
  } cases[] = {
      {"basic.beep", "false", "true", {"버튼음", "사용 안 함", "사용"}, {"Key beep", "off", "on"}},
      {"rs232.baud", "9600", "unset", {"프로젝터 통신: 전송 속도", "9600 bps", "설정 안 됨"},
       {"Projector line: baud rate", "9600 bps", "not set"}},
      {"projector.control", "RS232", "PJLINK", {"프로젝터 제어 방식", "RS-232", "PJLink"},
       {"Projector control method", "RS-232", "PJLink"}},
      {"rs232.power_off.interval", "0.5", "2.0", {"전원 끄기 명령: 전송 간격", "0.5 초", "2.0 초"},
       {"Power off command: interval", "0.5 s", "2.0 s"}},
  };
  // Both images start equal and each case stores a different value on either side, so each case
  // gets a row in the table.
  config::Image controller{};
  config::Image file{};
  for (const auto& c : cases) {
    ASSERT_TRUE(config::SetByName(c.setting, controller, c.controller, nullptr)) << c.setting;
    ASSERT_TRUE(config::SetByName(c.setting, file, c.file, nullptr)) << c.setting;
  }
  // Compared once, before a language is set. The dialog must therefore put the values into words
  // itself, or both passes would show the same text.
  const config::Comparison comparison = config::Compare(controller, file);
  for (const char* language : {"Korean", "English"}) {
    ASSERT_FALSE(platform::CurrentLanguage().SetCurrentFile(platform::LanguageFile(kModuleDir, language)));
    CConfigPreviewDlg preview(comparison, {});
    for (const auto& c : cases) {
      const char* const* want = std::string_view(language) == "Korean" ? c.korean : c.english;
      // The row is found by its exact label, which checks the label as well: a wrong or doubled
      // one gives a count other than 1.
      const QList<QTableWidgetItem*> found = preview.Table()->findItems(QString::fromUtf8(want[0]), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1) << language << " " << c.setting;
      const int row = found[0]->row();
      EXPECT_EQ(preview.Table()->item(row, CConfigPreviewDlg::kColumnController)->text(), QString::fromUtf8(want[1]));
      EXPECT_EQ(preview.Table()->item(row, CConfigPreviewDlg::kColumnFile)->text(), QString::fromUtf8(want[2]));
    }
  }
}

TEST_F(ConfigurationWindowTest, FactoryResetAsksNamingTheBackupJustMade) {
  Connect();
  std::vector<ui::MessageBoxRequest> asked;
  // Captured by reference, so changing it further down changes the answer to the next box without
  // installing another handler.
  int reply = ui::IDNO;
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& r) {
    asked.push_back(r);
    return reply;
  });
  Click(IDC_BUTTON_FACTORYRESET);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Factory reset");
  // Backups are kept in one folder per controller, named by its MAC with dashes for colons, since
  // Windows allows no colon in a file name: 00:1A:2B:3C:4D:5E becomes 00-1A-2B-3C-4D-5E.
  const QString folder = home_.filePath("data/orvane/backups/" +
                                        QString::fromStdString(config::MacText(ImageOf(controller_.Memory()))).replace(':', '-'));
  const QStringList backups = QDir(folder).entryList(QDir::Files);
  // The answer was No, and yet the backup is there: it is made before the question, which can then
  // name the file.
  ASSERT_EQ(backups.size(), 1);
  EXPECT_TRUE(asked[0].text.contains(folder + '/' + backups[0])) << asked[0].text.toStdString();
  EXPECT_TRUE(Status().contains(backups[0]));
  // To show that something does not happen takes a wait: a request that was sent in spite of the
  // answer gets 300 ms to reach the simulator.
  EXPECT_FALSE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) > 0; }, 300ms));

  reply = ui::IDYES;
  Click(IDC_BUTTON_FACTORYRESET);
  EXPECT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) == 1; }, 2s));
}

TEST_F(ConfigurationWindowTest, FactoryResetWithoutPossibleBackupAsksWhetherToGoOn) {
  Connect();
  // Backups go to data/orvane/backups. With a plain file named data in the way, no folder can be
  // created below it, so the backup fails for certain.
  QFile blocker(home_.filePath("data"));  // a file where the data folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  std::vector<ui::MessageBoxRequest> asked;
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& r) {
    asked.push_back(r);
    return ui::IDNO;
  });
  Click(IDC_BUTTON_FACTORYRESET);
  // One box only: the question about the failed backup takes the place of the usual one, and No
  // ends the matter there.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Automatic backup error");
  EXPECT_FALSE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) > 0; }, 300ms));
}

// The backup before an erase comes from two reads of the controller that agree: when the
// second read gives another image (damage under a valid checksum), neither the factory
// reset nor the firmware upload goes ahead, and the user is told why.
TEST_F(ConfigurationWindowTest, TwoReadsThatDisagreeStopTheResetAndTheUpload) {
  Connect();
  std::vector<ui::MessageBoxRequest> boxes;
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& r) {
    boxes.push_back(r);
    return ui::IDYES;  // whatever were asked, the answer would be to go on
  });
  const QString backups = home_.filePath("data/orvane/backups");
  // Checks one stopped attempt: a single error box, nothing written to the backup folder and no
  // operation left running. It empties `boxes` at the end, so each stage counts its own boxes from
  // zero.
  const auto expect_stopped = [&](const char* what) {
    ASSERT_EQ(boxes.size(), 1u) << what;
    EXPECT_EQ(boxes[0].caption, "Automatic backup error") << what;
    EXPECT_TRUE(boxes[0].text.contains("two different configurations when read twice")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("Nothing was changed")) << boxes[0].text.toStdString();
    EXPECT_TRUE(Status().startsWith("No automatic backup")) << Status().toStdString();
    EXPECT_TRUE(QDir(backups).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) << what;
    EXPECT_EQ(form_->RunningOperation(), CMainForm::Operation::kNone) << what;
    boxes.clear();
  };

  // Reset after connecting, so the read made then is not counted. The single read-all checked
  // below is the backup's own; the image it is compared with was already there from connecting.
  controller_.ResetStats();
  // The argument is the number of read-alls to let through before the damaged one: 0 damages the
  // next, 2 the third.
  controller_.SetDamagedReadAll(0);  // the next read-all, the backup's second one
  Click(IDC_BUTTON_FACTORYRESET);
  expect_stopped("factory reset");
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kReadAll), 1);
  EXPECT_FALSE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) > 0; }, 300ms));

  const QString firmware = home_.filePath("new.bin");
  QFile file(firmware);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Put together from pieces because the data begins with a zero byte; a plain string literal
  // would be taken to end there.
  file.write(QByteArray(1, '\x00') + QByteArray(1, '\x04') + QByteArray(4, '\x11') + QByteArray(1, '\xDC'));
  file.close();
  form_->Tabs()->setCurrentIndex(CMainForm::kTabUpdate);
  PickFile(firmware);
  form_->UpdatePage()->ControlAs<QAbstractButton>(IDC_FIRMWARE_BUTTON_BROWSE)->click();
  // Armed again for this stage, as the damage strikes one read and the one before has used it up.
  controller_.SetDamagedReadAll(0);
  form_->UpdatePage()->ControlAs<QAbstractButton>(IDC_FIRMWARE_BUTTON_START)->click();
  expect_stopped("upload");
  EXPECT_FALSE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kBootStart) > 0; }, 300ms));

  // While idle, the reset finds the controller first and proves its image with a second
  // read; its backup's read comes after those two.
  Click(IDC_BUTTON_CONNECT);
  // The next stage needs an idle form, so the disconnect must have finished before the reset is
  // clicked.
  ASSERT_TRUE(WaitUntil([this] { return proxy_.IsConnected() == 0; }));
  form_->Tabs()->setCurrentIndex(CMainForm::kTabBasic);
  controller_.SetDamagedReadAll(2);
  Click(IDC_BUTTON_FACTORYRESET);
  // While idle the reset must first find the controller, so unlike the connected case the box does
  // not appear within the click.
  ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }, 10s));
  expect_stopped("factory reset while idle");
  EXPECT_FALSE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) > 0; }, 300ms));

  // Reads that agree: the reset goes ahead, with its backup.
  Click(IDC_BUTTON_FACTORYRESET);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Factory reset");
  // The counts were last reset before the first stage, so exactly one means that this attempt sent
  // the only reset and the stopped ones sent none.
  EXPECT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) == 1; }, 2s));
}
