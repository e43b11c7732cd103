// The update page against the simulated controller on a pseudo-terminal: choosing a file,
// uploading it into the boot loader through the main form's routing, and every way an
// upload ends, as the user sees it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>

#include "app/CMainForm.h"
#include "pages/firmware/CTabPageUPDATE.h"
#include "pages/CProgTextCtrl.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "res/ids_main_form.h"
#include "res/ids_update_page.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"
#include "ui/combo_box.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntil;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

Bytes Record(std::size_t payload, std::uint8_t fill) {
  Bytes r{static_cast<std::uint8_t>(payload >> 8), static_cast<std::uint8_t>(payload)};
  r.resize(2 + payload, fill);
  return r;
}
const std::vector<Bytes> kRecords = {Record(128, 0xA1), Record(128, 0xB2), Record(48, 0xC3)};

Bytes FileOf(const std::vector<Bytes>& records) {
  Bytes file;
  for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
  file.push_back(0xDC);
  return file;
}

QString Caption(const char* key) {
  return QString::fromStdString(platform::CurrentLanguage().GetCaptionPart(key));
}
QString Text(const char* key) { return QString::fromStdString(platform::CurrentLanguage().GetText(key)); }

class UpdatePageTest : public testing_support::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseSerialPorts(pty_);
  }
  void TearDown() override {
    ui::SetFileDialogHandler({});
    WindowFixture::TearDown();
  }

  CMainForm& MakeForm() {
    WindowFixture::MakeForm(kModuleDir);
    page_ = form_->UpdatePage();
    // Only the tests of a silent boot loader shorten the watchdog: a loaded machine must
    // not end the others.
    page_->SetWatchdogPeriod(firmware::kWatchdogPeriod);
    QObject::connect(page_, &CTabPageUPDATE::StatusText, [this](const QString& t) { statuses_.push_back(t); });
    return *form_;
  }
  void ConnectSerial() {
    MakeForm();
    form_->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    form_->Tabs()->setCurrentIndex(CMainForm::kTabUpdate);
  }
  // The user picks `bytes` (written as `name`) with the browse button.
  QString Choose(const Bytes& bytes, const QString& name = QStringLiteral("fw/new.bin")) {
    const QString path = home_.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    ui::SetFileDialogHandler([this, path](const ui::FileDialogRequest& r) {
      dialog_folders_.push_back(r.initial_folder);
      return path;
    });
    Click(IDC_FIRMWARE_BUTTON_BROWSE);
    return path;
  }
  void Click(int id) { page_->ControlAs<QAbstractButton>(id)->click(); }
  // A controller silent before the upload would get no backup and so no upload: it falls
  // silent once it has answered the backup's second read.
  void SetFaultsAfterTheBackupRead(sim::Faults faults) {
    const bool silent = faults.silent;
    faults.silent = false;
    controller_.SetFaults(faults);
    if (silent) controller_.SetSilentAfterReadAlls(1);
  }
  bool WaitForBox(std::chrono::milliseconds deadline = 5s) {
    return WaitUntil([this] { return !boxes_.empty(); }, deadline);
  }
  std::vector<Bytes> Received() const {
    std::vector<Bytes> out;
    for (const auto& r : controller_.GetStats().boot_records) out.push_back(r.bytes);
    return out;
  }

  sim::Simulator controller_;
  std::string pty_ = controller_.StartPty();
  CTabPageUPDATE* page_ = nullptr;
  std::vector<ui::MessageBoxRequest> boxes_;
  ui::ScopedMessageBoxHandler box_handler_{[this](const ui::MessageBoxRequest& r) {
    boxes_.push_back(r);
    return ui::IDOK;
  }};
  std::vector<QString> statuses_;
  std::vector<QString> dialog_folders_;
};

struct UploadCase {
  const char* name;
  sim::Faults faults;
  std::vector<int> records;  // indexes into kRecords, in the order the boot loader gets them
  bool completes;
  bool silent = false;  // ended by the watchdog, shortened here to 20 ms a tick
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }

sim::Faults NakRecord(int record, int times, std::uint8_t byte = 0x00) {
  sim::Faults f;
  f.boot_nak_record = record;
  f.boot_nak_times = times;
  f.boot_nak_byte = byte;
  return f;
}
sim::Faults NakAll() {
  sim::Faults f;
  f.boot_nak_all = true;
  return f;
}
sim::Faults SilentFrom(int record) {
  sim::Faults f;
  f.boot_silent_from = record;
  return f;
}
sim::Faults Silent() {
  sim::Faults f;
  f.silent = true;
  return f;
}
sim::Faults TwoAnswersAtOnce() {
  sim::Faults f;
  f.boot_start_answers = 2;
  return f;
}

class UploadThroughTheForm : public UpdatePageTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadThroughTheForm, SendsTheRecordsTheBootLoaderAsksForAndTellsHowItEnded) {
  const UploadCase& c = GetParam();
  ConnectSerial();
  if (c.silent) page_->SetWatchdogPeriod(20ms);
  SetFaultsAfterTheBackupRead(c.faults);
  Choose(FileOf(kRecords));
  ASSERT_TRUE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_START));

  Click(IDC_FIRMWARE_BUTTON_START);
  ASSERT_NE(page_->UploadMode(), 0u);
  // The form is out of reach while the boot loader is fed; so are the file controls.
  EXPECT_FALSE(form_->IsEnabled(IDC_BUTTON_CONNECT));
  EXPECT_FALSE(form_->IsEnabled(IDC_COMBO_LANGUAGE));
  EXPECT_FALSE(form_->Tabs()->tabBar()->isEnabled());
  EXPECT_FALSE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_BROWSE));
  EXPECT_FALSE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_START));

  ASSERT_TRUE(WaitForBox());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(page_->UploadMode(), 0u);
  std::vector<Bytes> expected;
  for (int i : c.records) expected.push_back(kRecords[static_cast<std::size_t>(i)]);
  // With two answers to the start, the page is one answer ahead: the last record may still
  // be on the line when the box comes up.
  WaitUntil([&] { return Received().size() >= expected.size(); }, 2s);
  EXPECT_EQ(Received(), expected);
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kBootStart), 1);
  EXPECT_TRUE(form_->IsEnabled(IDC_BUTTON_CONNECT));
  // Enabled as far as the upload goes (a disconnect greys the whole tab control).
  EXPECT_TRUE(form_->Tabs()->tabBar()->isEnabledTo(form_->Tabs()));

  if (c.completes) {
    EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_UPLOAD_COMPLETED"));
    EXPECT_TRUE(boxes_[0].type & ui::MB_ICONINFORMATION);
    // The controller restarts into its new firmware: the connection was ended.
    EXPECT_FALSE(proxy_.IsConnected());
    EXPECT_EQ(form_->StatusText(), Text("IDS_MSG_DISCONNECT"));
  } else {
    EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_UPLOAD_STOPPED"));
    EXPECT_TRUE(boxes_[0].type & ui::MB_ICONWARNING);
    // Still connected to a controller in its boot loader: the user can upload again.
    EXPECT_TRUE(proxy_.IsConnected());
    EXPECT_TRUE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_START));
    EXPECT_TRUE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_BROWSE));
    EXPECT_EQ(page_->Progress()->GetOverlayText(), Text("IDC_PROGRESS_FWPROC1"));
    // The status line says why the settings are held back; they are.
    EXPECT_EQ(form_->StatusText(), Text("IDS_FW_BOOT_LOADER_WAITING"));
    EXPECT_FALSE(form_->IsEnabled(IDC_BUTTON_FACTORYRESET));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadThroughTheForm,
    ::testing::Values(
        // Answers 11 11 11 11.
        UploadCase{"AllAcknowledged", {}, {0, 1, 2}, true},
        // Answers 11 00 11 11 11.
        UploadCase{"FirstRecordRefusedOnce", NakRecord(0, 1), {0, 0, 1, 2}, true},
        UploadCase{"FourRefusalsAreResent", NakRecord(1, 4, 0x15), {0, 1, 1, 1, 1, 1, 2}, true},
        UploadCase{"FiveRefusalsStop", NakRecord(1, 5, 0x15), {0, 1, 1, 1, 1, 1}, false},
        UploadCase{"EveryRecordRefused", NakAll(), {0, 0, 0, 0, 0}, false},
        // Two answers wait together in the receive buffer: both are used, in order.
        UploadCase{"TwoAnswersArriveTogether", TwoAnswersAtOnce(), {0, 1, 2}, true},
        UploadCase{"SilentAfterTheFirstRecord", SilentFrom(1), {0, 1}, false, true},
        UploadCase{"SilentAfterTheStartCommand", Silent(), {}, false, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(UpdatePageTest, ProgressShowsBytesOfTheTotalOnTheStatusLine) {
  ConnectSerial();
  Choose(FileOf(kRecords));
  Click(IDC_FIRMWARE_BUTTON_START);
  EXPECT_EQ(page_->Progress()->GetWindowText(), Text("IDC_PROGRESS_FWPROC2"));
  ASSERT_TRUE(WaitForBox());
  ASSERT_FALSE(statuses_.empty());
  // The first record went out: its 130 bytes of the file's 310, and a time left.
  const QString head = QString::fromStdString(platform::CurrentLanguage().GetFormattedText(
      "IDS_FW_PROGRESS", {std::int64_t{130}, std::int64_t{310}, std::int64_t{0}, std::int64_t{0}}));
  EXPECT_EQ(statuses_.front().left(head.indexOf(QStringLiteral("310")) + 3),
            head.left(head.indexOf(QStringLiteral("310")) + 3));
  EXPECT_TRUE(statuses_.back().isEmpty());
}

TEST_F(UpdatePageTest, FileOfTheTrailerAloneCompletesAtTheFirstAnswer) {
  ConnectSerial();
  Choose({0xDC});
  EXPECT_TRUE(boxes_.empty());
  ASSERT_TRUE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_START));
  Click(IDC_FIRMWARE_BUTTON_START);
  ASSERT_TRUE(WaitForBox());
  EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_UPLOAD_COMPLETED"));
  EXPECT_TRUE(Received().empty());
  EXPECT_FALSE(proxy_.IsConnected());
}

TEST_F(UpdatePageTest, BrowseStartsAtHomeThenInTheFolderLastUsedAndRefusesOtherFiles) {
  ConnectSerial();
  const QString good = Choose(FileOf(kRecords), QStringLiteral("fw/good.bin"));
  EXPECT_EQ(page_->GetText(IDC_FIRMWARE_EDIT_PATH), good);
  EXPECT_EQ(page_->Progress()->GetOverlayText(), Text("IDC_PROGRESS_FWPROC1"));
  EXPECT_EQ(page_->Progress()->GetMaximum(), 3);  // 310 bytes / 100

  Choose({0x00, 0x03, 0xAA, 0xBB, 0xDC}, QStringLiteral("other/bad.bin"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_FILE_ERROR"));
  EXPECT_TRUE(boxes_[0].type & ui::MB_ICONERROR);
  EXPECT_TRUE(page_->GetText(IDC_FIRMWARE_EDIT_PATH).isEmpty());
  EXPECT_FALSE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_START));
  EXPECT_TRUE(page_->Progress()->GetOverlayText().isEmpty());

  // Cancelling changes nothing, and the dialog opened where the last file came from.
  ui::SetFileDialogHandler([this](const ui::FileDialogRequest& r) {
    dialog_folders_.push_back(r.initial_folder);
    return QString();
  });
  Click(IDC_FIRMWARE_BUTTON_BROWSE);
  ASSERT_EQ(dialog_folders_.size(), 3u);
  EXPECT_EQ(dialog_folders_[0], QDir::homePath());
  EXPECT_EQ(dialog_folders_[1], QFileInfo(good).absolutePath());
  EXPECT_EQ(dialog_folders_[2], home_.filePath("other"));
  EXPECT_EQ(boxes_.size(), 1u);

  // The folder is kept for the next run of the program.
  form_.reset();
  proxy_.Reset();
  ConnectSerial();
  Choose(FileOf(kRecords));
  EXPECT_EQ(dialog_folders_.back(), home_.filePath("other"));
}

TEST_F(UpdatePageTest, UploadWhileConnectedKeepsABackupOfTheConfigurationFirst) {
  ConnectSerial();
  Choose(FileOf(kRecords));
  Click(IDC_FIRMWARE_BUTTON_START);
  const QDir backups(home_.filePath("data/orvane/backups"));
  const QStringList controllers = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(controllers.size(), 1);
  EXPECT_EQ(QDir(backups.filePath(controllers.front())).entryList({"*.json"}, QDir::Files).size(), 1);
  EXPECT_TRUE(WaitForBox(10s));  // the upload went on
}

TEST_F(UpdatePageTest, HookBeforeTheUploadCanCancelIt) {
  ConnectSerial();
  Choose(FileOf(kRecords));
  int asked = 0;
  page_->SetBeforeUploadHook([&] {
    ++asked;
    return false;
  });
  Click(IDC_FIRMWARE_BUTTON_START);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(page_->UploadMode(), 0u);
  EXPECT_TRUE(form_->IsEnabled(IDC_BUTTON_CONNECT));
  EXPECT_FALSE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kBootStart) > 0; }, 200ms));
}

TEST_F(UpdatePageTest, PortLostDuringTheUploadIsTold) {
  ConnectSerial();
  sim::Faults silent;
  silent.silent = true;
  SetFaultsAfterTheBackupRead(silent);
  Choose(FileOf(kRecords));
  Click(IDC_FIRMWARE_BUTTON_START);
  ASSERT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.in_boot_loader; }, 2000ms));
  controller_.Stop();
  ASSERT_TRUE(WaitForBox(3s));
  EXPECT_EQ(boxes_[0].caption, Caption("IDS_FWMSG_UPLOAD_STOPPED"));
  EXPECT_EQ(page_->UploadMode(), 0u);
  EXPECT_TRUE(form_->IsEnabled(IDC_BUTTON_CONNECT));
}

// The line over the progress bar follows a change of language, as every other text does.
TEST_F(UpdatePageTest, ChosenFileLineFollowsTheLanguage) {
  ConnectSerial();
  Choose(FileOf(kRecords));
  const QString korean = page_->Progress()->GetOverlayText();
  ASSERT_EQ(korean, Text("IDC_PROGRESS_FWPROC1"));
  ui::ComboBox* languages = form_->Combo(IDC_COMBO_LANGUAGE);
  const int english = languages->FindStringExact(-1, QStringLiteral("English"));
  languages->SetCurSel(english);
  emit languages->activated(english);
  EXPECT_EQ(page_->Progress()->GetOverlayText(), Text("IDC_PROGRESS_FWPROC1"));
  EXPECT_NE(page_->Progress()->GetOverlayText(), korean);
}

TEST_F(UpdatePageTest, NetworkConnectionShowsTheNoticeWithTheFileControlsDisabled) {
  const std::uint16_t port = controller_.StartUdp("127.0.0.1", 0);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string arg = "ip=" + host;
  const char* argv[] = {"orvane-utility", arg.c_str()};
  platform::SetCommandLine(2, argv);
  MakeForm();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_EQ(page_->Progress()->GetOverlayText(), Text("IDC_PROGRESS_FWPROC3"));
  EXPECT_FALSE(page_->IsEnabled(IDC_FIRMWARE_EDIT_PATH));
  EXPECT_FALSE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_BROWSE));
  EXPECT_FALSE(page_->IsEnabled(IDC_FIRMWARE_BUTTON_START));
  EXPECT_FALSE(page_->GetText(IDC_FIRMWARE_STATIC_INFO2).isEmpty());
}

}  // namespace
