// The window while a long operation runs, against the simulated controller: every control
// is tried during a firmware upload and during a restore, and each operation is stopped
// from the window and started again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "app/CConfigPreviewDlg.h"
#include "app/CMainForm.h"
#include "app/configuration_transfer.h"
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
using Bytes = std::vector<std::uint8_t>;
using Operation = CMainForm::Operation;

const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

// `count` records of 128 bytes and the trailer: at 9600 baud about 0.14 s a record.
Bytes FirmwareFile(int count) {
  // Each record adds 2 + 128 = 130 bytes, so 20 records make 20 * 130 + 1 = 2601 bytes. At ten
  // bits a byte, 9600 baud moves a record in 1300 / 9600 = 0.135 s.
  Bytes file;
  for (int i = 0; i < count; ++i) {
    file.push_back(0x00);
    file.push_back(0x80);
    // The fill is the record's index, so neighbouring records differ; it wraps round after 255.
    file.insert(file.end(), 128, static_cast<std::uint8_t>(i));
  }
  file.push_back(0xDC);
  return file;
}

// Looked up at the time of the call, so the result follows the language then in use.
QString Caption(const char* key) { return QString::fromStdString(platform::CurrentLanguage().GetCaptionPart(key)); }

// Names a control in failure messages. Null is allowed, because focusWidget() returns it when
// nothing has the focus.
QString Describe(const QWidget* w) {
  if (w == nullptr) return QStringLiteral("nothing");
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text() + " (" + w->metaObject()->className() + ")";
  return w->objectName() + " (" + w->metaObject()->className() + ")";
}

// Brings up an English window that is already connected to the simulator over its pseudo-terminal.
// A test then calls StartUpload() or StartRestore(), and file dialogs and message boxes are
// answered by handlers, so none waits for a user.
class LongOperationTest : public testing_support::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseSerialPorts(pty_);
    MakeForm(kModuleDir);
    form_->ApplyLanguage(QStringLiteral("English"));
    form_->show();
    form_->activateWindow();
    // The tests check the keyboard focus and send keys to it, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  }
  void TearDown() override {
    // The handler left behind by CountingDialogs() holds this fixture's pointer and must not
    // outlive it.
    ui::SetFileDialogHandler({});
    WindowFixture::TearDown();
  }

  CTabPageUPDATE& Page() const { return *form_->UpdatePage(); }

  // Goes the way a user would: choose the file through Browse, then press Start. A failed ASSERT
  // in here leaves only this helper, and the calling test goes on.
  void StartUpload(int records) {
    const QString path = home_.filePath("new.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const Bytes bytes = FirmwareFile(records);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Closed first, so that all bytes are in the file before the page gets to read it.
    file.close();
    form_->Tabs()->setCurrentIndex(CMainForm::kTabUpdate);
    ui::SetFileDialogHandler([path](const ui::FileDialogRequest&) { return path; });
    Page().ControlAs<QAbstractButton>(IDC_FIRMWARE_BUTTON_BROWSE)->click();
    // From here on no dialog is expected; one that opens is counted in dialogs_, which
    // TryEveryControl() wants to be 0.
    ui::SetFileDialogHandler(CountingDialogs());
    // Slowed down only after connecting. Twenty records now take about 2.8 s, long enough to try
    // the controls while the upload runs.
    controller_.SetBaudRate(9600);
    Page().ControlAs<QAbstractButton>(IDC_FIRMWARE_BUTTON_START)->click();
    ASSERT_EQ(form_->RunningOperation(), Operation::kUpload);
  }

  // A file that changes settings far apart, so the restore takes several writes.
  void StartRestore() {
    config::Image wanted = config::ImageOf(proxy_.Memory());
    // The wanted image starts as a copy of the one held, so these five are the only differences.
    // The beep is flipped from its present value, since writing the same value again would leave
    // only four changes to restore.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"basic.beep", (wanted[0] & 1) ? "false" : "true"},
             {"projector.name", "Hall B"},
             {"pjlink.port", "4353"},
             {"network.management_port", "5001"},
             {"web.path", "/other"}})
      ASSERT_TRUE(config::SetByName(name, wanted, value, nullptr)) << name;
    config::Configuration file;
    // Taken from the same image, so the file names the controller that is connected.
    file.mac = config::MacText(wanted);
    file.image = wanted;
    const QString path = home_.filePath("room.json");
    ASSERT_TRUE(config::WriteConfigurationFile(path, file).ok());
    // Holds back every reply, so that the restore is still running when the controls are tried or
    // Stop is pressed.
    controller_.SetReplyDelay(250ms);
    // Has to be set up before the click on Load: the restore is already running when that click
    // returns, so the preview is answered while the click is still being handled.
    ApplyPreviewWhenShown();
    ui::SetFileDialogHandler([path](const ui::FileDialogRequest&) { return path; });
    form_->ControlAs<QAbstractButton>(IDC_BUTTON_LOAD)->click();
    ui::SetFileDialogHandler(CountingDialogs());
    ASSERT_TRUE(form_->Transfer().IsRestoring());
    ASSERT_EQ(form_->RunningOperation(), Operation::kRestore);
  }

  // Presses Apply from a timer, because the code that opens the preview does not return to the
  // test until it is answered. The timer has no parent; it ends and deletes itself once it has
  // found a visible preview.
  static void ApplyPreviewWhenShown() {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<CConfigPreviewDlg*>(w);
        if (preview == nullptr || !preview->isVisible()) continue;
        // Stopped before the click: if the click ran an event loop, the timer could fire again and
        // press a second time.
        poll->stop();
        poll->deleteLater();
        preview->ApplyButton()->click();
        return;
      }
    });
    poll->start(10);
  }

  // Counts a file dialog and answers it with no path, as if nothing had been chosen.
  ui::FileDialogHandler CountingDialogs() {
    return [this](const ui::FileDialogRequest&) {
      ++dialogs_;
      return QString();
    };
  }

  // Every button, check box, list and tab of the window: only `stop` may be usable, it
  // holds the focus, and pressing all the others changes nothing.
  void TryEveryControl(QWidget* stop) {
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isEnabled() && stop->isVisibleTo(form_.get()));
    EXPECT_EQ(form_->focusWidget(), stop) << Describe(form_->focusWidget()).toStdString();
    // Taken before the clicks, so that requests sent while connecting do not count against them.
    const sim::Stats before = controller_.GetStats();
    int tried = 0;
    for (QAbstractButton* button : form_->findChildren<QAbstractButton*>()) {
      if (button == stop) continue;
      ++tried;
      EXPECT_FALSE(button->isEnabled()) << Describe(button).toStdString();
      // Tests the effect and not just the flag: whatever a click set off would show in the
      // dialogs, the boxes or the request counts below.
      QTest::mouseClick(button, Qt::LeftButton);
    }
    for (QComboBox* list : form_->findChildren<QComboBox*>()) {
      ++tried;
      EXPECT_FALSE(list->isEnabled()) << Describe(list).toStdString();
      // On a usable list this key would move the selection.
      QTest::keyClick(list, Qt::Key_Down);
    }
    QTabBar* tabs = form_->Tabs()->tabBar();
    const int shown = form_->Tabs()->currentIndex();
    EXPECT_FALSE(tabs->isEnabled());
    // After StartUpload() the update tab is in front, so a click that worked would bring the basic
    // page forward.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CMainForm::kTabBasic).center());
    EXPECT_EQ(form_->Tabs()->currentIndex(), shown);
    // Without a lower bound the loops would also pass if they had found next to nothing.
    EXPECT_GT(tried, 40);  // the pages' controls were among them

    EXPECT_EQ(dialogs_, 0);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(proxy_.IsConnected());
    const sim::Stats after = controller_.GetStats();
    EXPECT_EQ(after.Count(sim::Request::kFactoryReset), before.Count(sim::Request::kFactoryReset));
    EXPECT_EQ(after.Count(sim::Request::kReadAll), before.Count(sim::Request::kReadAll));
  }

  // Nothing is left disabled and the focus is on a usable control.
  // A controller left in its boot loader keeps the settings' controls held back.
  void ExpectFormUsableAgain(bool boot_loader_waits = false) {
    EXPECT_EQ(form_->RunningOperation(), Operation::kNone);
    for (int id : {IDC_BUTTON_CONNECT, IDC_COMBO_LANGUAGE}) EXPECT_TRUE(form_->IsEnabled(id)) << id;
    EXPECT_EQ(form_->IsEnabled(IDC_BUTTON_FACTORYRESET), !boot_loader_waits);
    // Load can also be hidden, so it is expected to be usable only where it is shown.
    EXPECT_EQ(form_->IsEnabled(IDC_BUTTON_LOAD), !boot_loader_waits && form_->IsShown(IDC_BUTTON_LOAD));
    // isEnabledTo() takes in every parent below the form. The page therefore counts as disabled
    // when the tab control around it is, which is what the second term allows for.
    EXPECT_EQ(form_->BasicPage()->isEnabledTo(form_.get()), !boot_loader_waits && form_->Tabs()->isEnabled());
    // As far as the operation goes: a completed upload ends the connection, which greys
    // the whole tab control.
    EXPECT_TRUE(form_->Tabs()->tabBar()->isEnabledTo(form_->Tabs()));
    EXPECT_FALSE(form_->IsShown(IDC_BUTTON_STOP));
    QWidget* focus = form_->focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isEnabled()) << Describe(focus).toStdString();
  }

  sim::Simulator controller_;
  // Initialised from controller_, so it has to stay declared after it.
  std::string pty_ = controller_.StartPty();
  int dialogs_ = 0;
  // Declared before box_handler_, which writes to it: members are destroyed in reverse order, so
  // the handler goes first.
  std::vector<ui::MessageBoxRequest> boxes_;
  // Answers OK at once, so a message box never holds up a test, and keeps the request for later
  // checks.
  ui::ScopedMessageBoxHandler box_handler_{[this](const ui::MessageBoxRequest& r) {
    boxes_.push_back(r);
    return ui::IDOK;
  }};
};

}  // namespace

TEST_F(LongOperationTest, DuringAnUploadOnlyItsStopCanBeUsed) {
  StartUpload(20);
  TryEveryControl(Page().Control(IDC_FIRMWARE_BUTTON_STOP));
  EXPECT_NE(Page().UploadMode(), 0u);

  // The upload needs about 2.8 s; the rest of the 15 s is room for a slow machine.
  ASSERT_TRUE(WaitUntil([this] { return !boxes_.empty(); }, 15s));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_UPLOAD_COMPLETED"));
  // All 20 records arrived, so none of the clicks cut the upload short.
  EXPECT_EQ(controller_.GetStats().boot_records.size(), 20u);
  ExpectFormUsableAgain();
}

TEST_F(LongOperationTest, DuringARestoreOnlyItsStopCanBeUsed) {
  StartRestore();
  TryEveryControl(form_->Control(IDC_BUTTON_STOP));
  EXPECT_TRUE(form_->Transfer().IsRestoring());

  ASSERT_TRUE(WaitUntil([this] { return !form_->Transfer().IsRestoring(); }, 15s));
  EXPECT_TRUE(boxes_.empty());
  // Counts settings, not writes: the five that StartRestore() changed.
  EXPECT_EQ(form_->StatusText(), "5 settings restored and verified by reading them back.");
  ExpectFormUsableAgain();
}

// Return goes to the focused Stop, not to a button that happened to be next in line.
TEST_F(LongOperationTest, StoppedUploadSaysTheBootLoaderWaitsAndStartsAgain) {
  StartUpload(20);
  // Waits until the upload is under way, so that the stop falls between the second record and the
  // last.
  ASSERT_TRUE(WaitUntil([this] { return controller_.GetStats().boot_records.size() >= 2; }, 5s));
  QTest::keyClick(form_->focusWidget(), Qt::Key_Return);
  // The first press greys Stop and shows the stopping text at once; the message box comes only
  // when the upload has really ended.
  EXPECT_FALSE(Page().IsEnabled(IDC_FIRMWARE_BUTTON_STOP));
  EXPECT_EQ(form_->StatusText(), QString::fromStdString(platform::CurrentLanguage().GetText("IDS_FW_STOPPING")));

  ASSERT_TRUE(WaitUntil([this] { return !boxes_.empty(); }, 5s));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_UPLOAD_STOPPED"));
  EXPECT_TRUE(boxes_[0].text.contains("boot loader")) << boxes_[0].text.toStdString();
  // Stopped after the record in flight: every record sent was answered, none after.
  const auto sent = controller_.GetStats().boot_records.size();
  EXPECT_LT(sent, 20u);
  EXPECT_EQ(Page().Upload()->Progress().records_written, sent);
  EXPECT_TRUE(Page().BootLoaderWaiting());
  // A function and not a stored string, so each call looks the text up in the language current at
  // that moment.
  const auto waiting = [] { return QString::fromStdString(platform::CurrentLanguage().GetText("IDS_FW_BOOT_LOADER_WAITING")); };
  EXPECT_EQ(form_->StatusText(), waiting());
  // The note follows a change of language.
  const QString before = waiting();
  ASSERT_TRUE(form_->ApplyLanguage(QStringLiteral("Korean")));
  // Shows that the two languages differ here; otherwise the next check would pass on a status line
  // that had not changed.
  EXPECT_NE(waiting(), before);
  EXPECT_EQ(form_->StatusText(), waiting());
  // True, because the controller still waits in its boot loader: factory reset, load and the basic
  // page stay disabled while connecting and the language list work.
  ExpectFormUsableAgain(true);
  EXPECT_TRUE(Page().IsEnabled(IDC_FIRMWARE_BUTTON_START));
  EXPECT_EQ(form_->focusWidget(), Page().Control(IDC_FIRMWARE_BUTTON_START));

  // The simulated boot loader takes a new start command once the line was quiet; the
  // window then starts afresh, without asking for another backup.
  ASSERT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return !s.in_boot_loader; }, 5000ms));
  // The number of entries in the data folder stands for the backups made so far and must be the
  // same after the second upload.
  const auto backups = QDir(home_.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
  // Starts the count again, so that the 20 records below belong to the second upload alone.
  // Emptying boxes_ likewise makes the wait below see only a new box.
  controller_.ResetStats();
  boxes_.clear();
  // No Browse this time: the file chosen for the first upload is still the one used.
  Page().ControlAs<QAbstractButton>(IDC_FIRMWARE_BUTTON_START)->click();
  ASSERT_TRUE(WaitUntil([this] { return !boxes_.empty(); }, 15s));
  EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_UPLOAD_COMPLETED"));
  EXPECT_EQ(controller_.GetStats().boot_records.size(), 20u);
  EXPECT_EQ(QDir(home_.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), backups);
}

TEST_F(LongOperationTest, StoppedRestoreSaysWhatWasWrittenAndWhatWasNot) {
  StartRestore();
  // One write received is enough. With each reply held back for 250 ms, the stop gets in before
  // the last write goes out.
  ASSERT_TRUE(WaitUntil([this] { return controller_.GetStats().Count(sim::Request::kBlockWrite) >= 1; }, 5s));
  form_->ControlAs<QAbstractButton>(IDC_BUTTON_STOP)->click();
  EXPECT_EQ(form_->StatusText(), QString::fromStdString(platform::CurrentLanguage().GetText("IDS_MSG_RESTORE_STOPPING")));

  ASSERT_TRUE(WaitUntil([this] { return !boxes_.empty(); }, 10s));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, Caption("IDS_MSG_RESTORE_STOPPED"));
  const QStringList parts = boxes_[0].text.split(QStringLiteral("Not written:"));
  // Exactly two parts means the heading occurs once, with what was written before it and what was
  // not after it. An ASSERT, because parts[1] is read below.
  ASSERT_EQ(parts.size(), 2) << boxes_[0].text.toStdString();
  // The first write carries basic.beep; the stop comes before the last one, web.path.
  EXPECT_TRUE(parts[0].contains("Key beep")) << boxes_[0].text.toStdString();
  EXPECT_TRUE(parts[1].contains("Monitoring path")) << boxes_[0].text.toStdString();
  EXPECT_LT(controller_.GetStats().Count(sim::Request::kBlockWrite), 5);
  // What the window shows is what the controller holds.
  const sim::Bytes held = controller_.Memory();
  // Compares as many bytes as the simulator holds, so Image() must point to at least that many.
  EXPECT_TRUE(std::equal(held.begin(), held.end(), proxy_.Image()));
  EXPECT_TRUE(form_->StatusText().startsWith("Restore stopped:")) << form_->StatusText().toStdString();
  ExpectFormUsableAgain();
}
