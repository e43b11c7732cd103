// The main form against the simulated controller: start-up and languages, connecting and
// disconnecting over a pseudo-terminal and UDP, factory reset, and the serial port
// situations that only Linux users meet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>

#include "app/CMainForm.h"
#include "app/controller_finder.h"
#include "network/COrvaneSock.h"
#include "network/udp_peer.h"
#include "pages/CTabPageDEF.h"
#include "pages/CTabPageNETWORK.h"
#include "platform/ini_file.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "registry/registry_store.h"
#include "registry/remembered_language.h"
#include "res/ids_main_form.h"
#include "res/ids_network_page.h"
#include "protocol/frame.h"
#include "protocol/orvane_messages.h"
#include "serial/COrvaneComm.h"
#include "serial/pty_pair.h"
#include "sim/simulator.h"
#include "support/broken_files.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"
#include "ui/combo_box.h"
#include "ui/message_box.h"

namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntil;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

// A text as the language file itself holds it, read apart from the program's lookups.
QString FileText(const char* language, const char* key) {
  std::error_code error;
  const auto ini = platform::IniFile::Load(platform::LanguageFile(kModuleDir, language), error);
  if (!ini) return QStringLiteral("<no file>");
  return QString::fromStdString(platform::ExpandLineBreaks(ini->Get("STRING", key, "")));
}

class MainFormTest : public testing_support::WindowFixture<> {
 protected:
  void Click(int id) { form_->ControlAs<QAbstractButton>(id)->click(); }
  QString Status() const { return form_->StatusText(); }

  // Connects through the simulator's pseudo-terminal, the only port the search may try.
  void ConnectSerial() {
    UseSerialPorts(pty_);
    Click(IDC_BUTTON_CONNECT);
    ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << Status().toStdString();
  }

  sim::Simulator controller_;
  std::string pty_ = controller_.StartPty();
};

TEST_F(MainFormTest, StartsInKoreanWithPagesDisabledAndRemembersTheLanguage) {
  CMainForm& form = MakeForm();
  ui::ComboBox* languages = form.Combo(IDC_COMBO_LANGUAGE);
  ASSERT_EQ(languages->GetCount(), 2);
  EXPECT_EQ(languages->GetLBText(0), QStringLiteral("English"));
  EXPECT_EQ(languages->GetLBText(languages->GetCurSel()), QStringLiteral("Korean"));

  const char* tab_keys[] = {"IDD_PAGEDEF", "IDD_PAGEPROJ", "IDD_PAGENETWORK", "IDD_PAGEEXT485", "IDD_PAGEUPDATE"};
  for (int tab = 0; tab < 5; ++tab) EXPECT_EQ(form.Tabs()->tabText(tab), FileText("Korean", tab_keys[tab]));
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), FileText("Korean", "IDC_BUTTON_CONNECT"));
  EXPECT_FALSE(form.Tabs()->isTabVisible(CMainForm::kTabExt485));
  EXPECT_TRUE(form.Tabs()->isTabVisible(CMainForm::kTabUpdate));
  EXPECT_FALSE(form.Tabs()->isEnabled());
  EXPECT_FALSE(form.IsShown(IDC_BUTTON_SAVE));
  EXPECT_TRUE(form.IsEnabled(IDC_BUTTON_FACTORYRESET));
  EXPECT_EQ(form.GetText(IDC_COMBO_CONNECTION), QStringLiteral("SERIAL"));
  EXPECT_EQ(form.GetText(IDC_STATIC_VERSION), QStringLiteral("V2.0.0.0"));
  EXPECT_TRUE(Status().isEmpty());
  // Written by the start-up apply, into the user's own configuration folder.
  EXPECT_TRUE(QFile::exists(QDir(ConfigHome()).filePath("orvane/registry.ini")));
  EXPECT_EQ(registry::ReadRememberedLanguage(registry::DefaultStorePath()), "Korean");
}

TEST_F(MainFormTest, LanguageChosenByTheUserIsAppliedAgainAtTheNextStart) {
  CMainForm& first = MakeForm();
  ui::ComboBox* languages = first.Combo(IDC_COMBO_LANGUAGE);
  const int english = languages->FindStringExact(-1, QStringLiteral("English"));
  languages->SetCurSel(english);
  emit languages->activated(english);
  EXPECT_EQ(first.Tabs()->tabText(CMainForm::kTabBasic), FileText("English", "IDD_PAGEDEF"));
  EXPECT_EQ(first.BasicPage()->GetText(1902), FileText("English", "IDC_PAGEDEF_HEADER"));

  CMainForm& second = MakeForm();
  EXPECT_EQ(second.GetText(IDC_COMBO_LANGUAGE), QStringLiteral("English"));
  EXPECT_EQ(second.Tabs()->tabText(CMainForm::kTabNetwork), FileText("English", "IDD_PAGENETWORK"));
  EXPECT_EQ(second.GetText(IDC_BUTTON_FACTORYRESET), FileText("English", "IDC_BUTTON_FACTORYRESET"));

  // The remembered name is matched without regard to case.
  ASSERT_TRUE(registry::RememberLanguage(registry::DefaultStorePath(), "korean"));
  CMainForm& third = MakeForm();
  EXPECT_EQ(third.GetText(IDC_COMBO_LANGUAGE), QStringLiteral("Korean"));
  EXPECT_EQ(third.Tabs()->tabText(CMainForm::kTabBasic), FileText("Korean", "IDD_PAGEDEF"));
}

TEST_F(MainFormTest, SerialConnectionFillsThePagesAndDisconnectMessageLastsTwoSeconds) {
  CMainForm& form = MakeForm();
  UseSerialPorts(pty_);
  Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_SEARCH"));
  EXPECT_FALSE(form.IsEnabled(IDC_COMBO_CONNECTION));
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));

  EXPECT_TRUE(form.Tabs()->isEnabled());
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_FALSE(proxy_.SerialLink()->IsSearching());
  CTabPageNETWORK& network = *form.NetworkPage();
  QStringList mac;
  for (int i = 0; i < 6; ++i) mac << network.GetText(IDC_SYSETH_EDIT_MAC1 + i);
  EXPECT_EQ(mac.join(u'-'), QStringLiteral("02-4F-52-10-20-30"));
  EXPECT_EQ(network.GetText(IDC_SYSETH_EDIT_CTRLPORT), QStringLiteral("5000"));
  EXPECT_EQ(network.GetText(IDC_WEBMAN_EDIT_HOST), QStringLiteral("monitor.local"));  // port 80
  EXPECT_EQ(network.GetText(IDC_WEBMAN_EDIT_INDEX), QStringLiteral("ROOM-101"));
  EXPECT_TRUE(form.BasicPage()->IsReady());
  EXPECT_TRUE(form.BasicPage()->GetCheck(2103));  // the factory memory beeps
  // The MAC address was complete: nothing was written.
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kBlockWrite), 0);

  Click(IDC_BUTTON_CONNECT);
  const auto pressed = Clock::now();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(proxy_.SerialLink(), nullptr);
  EXPECT_FALSE(form.Tabs()->isEnabled());
  EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_DISCONNECT"));
  EXPECT_FALSE(form.BasicPage()->GetCheck(2103));
  ASSERT_TRUE(WaitUntil([&] { return Status().isEmpty(); }, 4s));
  const auto shown = Clock::now() - pressed;
  // Qt's coarse timers may fire up to 5% early.
  EXPECT_GE(shown, 1850ms);
  EXPECT_LT(shown, 3000ms);
}

// The English button says what a press will do.
TEST_F(MainFormTest, ConnectButtonSaysConnectOrDisconnect) {
  CMainForm& form = MakeForm();
  ASSERT_TRUE(form.ApplyLanguage(QStringLiteral("English")));
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), QStringLiteral("Connect"));
  ConnectSerial();
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), QStringLiteral("Disconnect"));
  ASSERT_TRUE(form.ApplyLanguage(QStringLiteral("Korean")));
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), FileText("Korean", "IDS_BUTTON_DISCONNECT"));
  ASSERT_TRUE(form.ApplyLanguage(QStringLiteral("English")));
  Click(IDC_BUTTON_CONNECT);
  EXPECT_FALSE(Connected());
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), QStringLiteral("Connect"));
  // A search is ended by the same button.
  Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), QStringLiteral("Disconnect"));
}

// The connection list's last entry opens the finder and never becomes the choice; a
// controller chosen there is connected to at once.
TEST_F(MainFormTest, FinderEntryOpensTheFinderAndConnectsToTheControllerChosen) {
  sim::Simulator room;
  room.StartUdp("127.79.0.4", 65535);
  CMainForm& form = MakeForm();
  ui::ComboBox* list = form.ControlAs<ui::ComboBox>(IDC_COMBO_CONNECTION);
  ASSERT_NE(list, nullptr);
  const int entry = list->count() - 1;
  EXPECT_EQ(list->itemText(entry), FileText("Korean", "IDS_FINDER_ENTRY"));

  bool finder_seen = false;
  // The finder is modal: it is worked from a timer while its own loop runs.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* finder = qobject_cast<ControllerFinder*>(QApplication::activeModalWidget());
    if (finder == nullptr || finder_seen) return;
    finder_seen = true;
    finder->NetworkEdit()->setText("127.79.0.4");
    finder->SearchButton()->click();
    if (!WaitUntil([&] { return !finder->IsScanning(); }) || finder->Table()->rowCount() != 1) {
      finder->reject();  // the checks below fail; the test never hangs on the dialog
      return;
    }
    emit finder->Table()->cellDoubleClicked(0, 0);
  });
  look.start(10);
  list->setCurrentIndex(entry);
  emit list->activated(entry);
  ASSERT_TRUE(WaitUntil([&] { return finder_seen && QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(form.GetText(IDC_COMBO_CONNECTION), "127.79.0.4");
  EXPECT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_EQ(list->itemText(list->count() - 1), FileText("Korean", "IDS_FINDER_ENTRY"));  // still last
}

TEST_F(MainFormTest, PressingTheButtonDuringASearchCancelsIt) {
  CMainForm& form = MakeForm();
  UseSerialPorts({});  // no port: the search keeps cycling
  Click(IDC_BUTTON_CONNECT);
  ASSERT_NE(proxy_.SerialLink(), nullptr);
  EXPECT_TRUE(proxy_.SerialLink()->IsSearching());
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_SEARCH"));

  Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(proxy_.SerialLink(), nullptr);
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
}

TEST_F(MainFormTest, FactoryResetWhileConnectedDisconnectsAndSearchesAgainAfterFourSeconds) {
  sim::Bytes changed = sim::Simulator::FactoryMemory();
  changed[0] = 0x00;  // beep off
  controller_.LoadMemory(changed);
  CMainForm& form = MakeForm();
  ConnectSerial();
  ASSERT_FALSE(form.BasicPage()->GetCheck(2103));

  ui::ScopedMessageBoxHandler yes([](const ui::MessageBoxRequest&) { return ui::IDYES; });
  Click(IDC_BUTTON_FACTORYRESET);
  const auto pressed = Clock::now();
  ASSERT_TRUE(WaitUntil([this] { return !Connected(); }, 2s));
  // Success is told, not just the disconnect it causes.
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_FACTORY_RESET_DONE"));
  EXPECT_EQ(controller_.Memory(), sim::Simulator::FactoryMemory());

  // The restarted controller is found again with its factory settings.
  ASSERT_TRUE(WaitUntil([this] { return proxy_.SerialLink() != nullptr; }, 6s));
  EXPECT_GE(Clock::now() - pressed, 3700ms);  // 4 s, less a coarse timer's 5%
  // On an idle machine the simulator can answer before the test looks: then the
  // connection has already replaced the search message.
  EXPECT_TRUE(Connected() || Status() == FileText("Korean", "IDS_MSG_SEARCH")) << Status().toStdString();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }, 3s));
  EXPECT_TRUE(form.BasicPage()->GetCheck(2103));
}

// Without an acknowledgement the old connection must not linger: its pages would stay
// enabled and the next image reply would be taken for the old connection's.
TEST_F(MainFormTest, FactoryResetWithoutAcknowledgementStillSearchesAfresh) {
  CMainForm& form = MakeForm();
  ConnectSerial();
  // Silent from the question on: the backup's second read is still answered.
  ui::ScopedMessageBoxHandler yes([this](const ui::MessageBoxRequest&) {
    controller_.SetSilent(true);
    return ui::IDYES;
  });
  Click(IDC_BUTTON_FACTORYRESET);
  ASSERT_TRUE(WaitUntil([this] { return !Connected(); }, 6s));
  ASSERT_NE(proxy_.SerialLink(), nullptr);
  EXPECT_TRUE(proxy_.SerialLink()->IsSearching());
  EXPECT_FALSE(form.Tabs()->isEnabled());
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_SEARCH"));

  controller_.SetSilent(false);
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }, 5s));
  EXPECT_TRUE(form.Tabs()->isEnabled());
}

TEST_F(MainFormTest, FactoryResetWhileIdleSearchesThenAsksOnConnection) {
  std::vector<ui::MessageBoxRequest> asked;
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& request) {
    asked.push_back(request);
    return ui::IDYES;
  });
  CMainForm& form = MakeForm();
  UseSerialPorts(pty_);
  Click(IDC_BUTTON_FACTORYRESET);
  EXPECT_TRUE(form.IsFactoryResetPending());
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_SEARCH"));
  EXPECT_TRUE(asked.empty());

  ASSERT_TRUE(WaitUntil([&] { return !asked.empty(); }));
  ASSERT_EQ(asked.size(), 1u);
  const QString question = FileText("Korean", "IDC_MSG_FACTORYRESET");
  EXPECT_EQ(asked[0].text + u'\n' + asked[0].caption, question);
  EXPECT_FALSE(asked[0].caption.isEmpty());
  EXPECT_EQ(asked[0].type, unsigned{ui::MB_YESNO | ui::MB_ICONQUESTION});
  EXPECT_FALSE(form.IsFactoryResetPending());

  EXPECT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) == 1; }, 2000ms));
  EXPECT_TRUE(WaitUntil([this] { return !Connected(); }, 2s));
}

// The connection chosen in the list is the one used: here a host on the network.
TEST_F(MainFormTest, FactoryResetWhileIdleUsesTheHostChosenInTheList) {
  const std::string port = std::to_string(controller_.StartUdp("127.0.0.1", 0));
  std::vector<ui::MessageBoxRequest> asked;
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& request) {
    asked.push_back(request);
    return ui::IDYES;
  });
  CMainForm& form = MakeForm();
  form.SetText(IDC_COMBO_CONNECTION, QString::fromStdString("127.0.0.1:" + port));
  Click(IDC_BUTTON_FACTORYRESET);
  EXPECT_EQ(proxy_.SerialLink(), nullptr);
  ASSERT_NE(proxy_.NetworkLink(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !asked.empty(); }));
  EXPECT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kFactoryReset) == 1; }, 2000ms));
}

// With nothing to answer, the search ends at its deadline and says why, instead of
// searching for ever.
TEST_F(MainFormTest, FactoryResetWhileIdleGivesUpWhenNothingAnswers) {
  for (const char* choice : {"SERIAL", "127.0.0.1:9"}) {
    CMainForm& form = MakeForm();
    form.SetFactoryResetFindDeadline(300ms);
    form.SetText(IDC_COMBO_CONNECTION, QString::fromLatin1(choice));
    Click(IDC_BUTTON_FACTORYRESET);
    EXPECT_TRUE(form.IsFactoryResetPending()) << choice;
    ASSERT_TRUE(WaitUntil([&] { return !form.IsFactoryResetPending(); }, 3s)) << choice;
    EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_FACTORY_RESET_NOT_FOUND")) << choice;
    EXPECT_EQ(proxy_.SerialLink(), nullptr);
    EXPECT_EQ(proxy_.NetworkLink(), nullptr);
    EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
    EXPECT_EQ(form.GetText(IDC_BUTTON_CONNECT), FileText("Korean", "IDC_BUTTON_CONNECT"));
  }
}

TEST_F(MainFormTest, HostOnTheCommandLineConnectsOverUdpWithoutAClick) {
  const std::uint16_t port = controller_.StartUdp("127.0.0.1", 0);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  SetArgs({"ip=" + host});
  CMainForm& form = MakeForm();
  EXPECT_EQ(form.GetText(IDC_COMBO_CONNECTION), QString::fromStdString(host));
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_NE(proxy_.NetworkLink(), nullptr);
  EXPECT_TRUE(form.Tabs()->isEnabled());
  EXPECT_FALSE(form.IsEnabled(IDC_COMBO_CONNECTION));
  EXPECT_GE(controller_.GetStats().Count(sim::Request::kConnection), 1);
}

TEST_F(MainFormTest, MacAddressEndingInTwoZerosIsCompletedAndWrittenAtOnce) {
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  memory[15] = 0;
  memory[16] = 0;
  controller_.LoadMemory(memory);
  CMainForm& form = MakeForm();
  ConnectSerial();
  ASSERT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kBlockWrite) == 1; }, 2000ms));
  const sim::Bytes stored = controller_.Memory();
  EXPECT_TRUE(stored[15] != 0 || stored[16] != 0);
  EXPECT_NE(stored[15], 0xFF);
  EXPECT_NE(stored[16], 0xFF);
  EXPECT_TRUE(std::equal(stored.begin() + 11, stored.begin() + 15, memory.begin() + 11));
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), proxy_.Image()));
  EXPECT_EQ(form.NetworkPage()->GetText(IDC_SYSETH_EDIT_MAC6),
            QStringLiteral("%1").arg(stored[16], 2, 16, QChar(u'0')).toUpper());
}

// ---- The serial port on Linux -------------------------------------------------------

TEST_F(MainFormTest, PortRefusedForPermissionIsToldAndTheSearchGoesOn) {
  const QString refused = home_.filePath("ttyREFUSED");
  {
    QFile file(refused);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::chmod(refused.toUtf8().constData(), 0), 0);
  testing_support::WithoutFileOverride ordinary_user;
  if (!ordinary_user.active()) GTEST_SKIP() << "cannot drop the file-permission override";

  CMainForm& form = MakeForm();
  UseSerialPorts(refused.toStdString() + ":" + pty_);
  Click(IDC_BUTTON_CONNECT);
  const QString told = FileText("Korean", "IDS_SERIAL_PERMISSION").replace(QStringLiteral("%s"), refused);
  ASSERT_TRUE(WaitUntil([&] { return Status() == told; }, 3s)) << Status().toStdString();
  // The next port is the controller's.
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }, 5s));
  EXPECT_TRUE(form.Tabs()->isEnabled());
  EXPECT_TRUE(Status().isEmpty());
}

TEST_F(MainFormTest, LostPortDisconnectsAndSaysWhichPort) {
  CMainForm& form = MakeForm();
  ConnectSerial();
  controller_.Stop();  // the other end of the line goes away, like a pulled adapter
  const QString told = FileText("Korean", "IDS_SERIAL_LOST").replace(QStringLiteral("%s"), QString::fromStdString(pty_));
  ASSERT_TRUE(WaitUntil([&] { return Status() == told; }, 3s)) << Status().toStdString();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(proxy_.SerialLink(), nullptr);
  EXPECT_FALSE(form.Tabs()->isEnabled());
  EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
}

// ---- The network workflow and what the links tell ---------------------------------

QString Told(const char* key, const std::string& argument) {
  return FileText("Korean", key).replace(QStringLiteral("%s"), QString::fromStdString(argument));
}

TEST_F(MainFormTest, NetworkHostIsListedOnceConnectsDisconnectsAndEndsOnFactoryReset) {
  const std::string port = std::to_string(controller_.StartUdp("127.0.0.1", 0));
  CMainForm& form = MakeForm();
  ui::ComboBox* list = form.Combo(IDC_COMBO_CONNECTION);
  form.SetText(IDC_COMBO_CONNECTION, QString::fromStdString("localhost:" + port));
  Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_TCPSEARCH"));
  EXPECT_FALSE(form.IsEnabled(IDC_COMBO_CONNECTION));
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_TRUE(form.Tabs()->isEnabled());

  Click(IDC_BUTTON_CONNECT);  // disconnect
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_DISCONNECT"));
  EXPECT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kDisconnect) == 1; }, 2000ms));

  // The same host typed in other letters is not listed again.
  form.SetText(IDC_COMBO_CONNECTION, QString::fromStdString("LOCALHOST:" + port));
  Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(list->GetCount(), 3);  // SERIAL, the host and the finder entry
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));

  // The controller's acknowledgement of a factory reset ends the network connection too.
  ui::ScopedMessageBoxHandler yes([](const ui::MessageBoxRequest&) { return ui::IDYES; });
  Click(IDC_BUTTON_FACTORYRESET);
  ASSERT_TRUE(WaitUntil([this] { return !Connected(); }, 3s));
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  EXPECT_FALSE(form.Tabs()->isEnabled());
  EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
}

TEST_F(MainFormTest, FailedNetworkConnectIsToldAndTheNextPressClearsIt) {
  CMainForm& form = MakeForm();
  form.SetText(IDC_COMBO_CONNECTION, QStringLiteral("127.0.0.1:99999"));  // no such port
  Click(IDC_BUTTON_CONNECT);
  EXPECT_TRUE(Status().contains(QStringLiteral("127.0.0.1:99999"))) << Status().toStdString();
  EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
  EXPECT_NE(proxy_.NetworkLink(), nullptr);  // stays until the next press
  Click(IDC_BUTTON_CONNECT);
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  EXPECT_FALSE(Connected());
}

// Nobody answers at the address: the link keeps asking and the status line says so; the
// user can still cancel.
TEST_F(MainFormTest, UnansweredHostIsToldAndCanBeCancelled) {
  network_test::UdpPeer silent;
  const std::string host = "127.0.0.1:" + std::to_string(silent.port());
  CMainForm& form = MakeForm();
  form.SetText(IDC_COMBO_CONNECTION, QString::fromStdString(host));
  Click(IDC_BUTTON_CONNECT);
  ASSERT_NE(proxy_.NetworkLink(), nullptr);
  COrvaneSock::Periods quick;
  quick.no_answer = 300ms;
  proxy_.NetworkLink()->SetPeriods(quick);
  ASSERT_TRUE(WaitUntil([&] { return Status() == Told("IDS_TCP_NOANSWER", host); }, 3s)) << Status().toStdString();
  EXPECT_FALSE(Connected());

  Click(IDC_BUTTON_CONNECT);  // cancel while linking
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
}

TEST_F(MainFormTest, SilentNetworkControllerEndsTheConnectionAndSaysSo) {
  const std::string host = "127.0.0.1:" + std::to_string(controller_.StartUdp("127.0.0.1", 0));
  CMainForm& form = MakeForm();
  form.SetText(IDC_COMBO_CONNECTION, QString::fromStdString(host));
  Click(IDC_BUTTON_CONNECT);
  COrvaneSock::Periods quick;
  quick.keep_alive = 200ms;
  quick.silence = 800ms;
  proxy_.NetworkLink()->SetPeriods(quick);
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  controller_.SetSilent(true);
  ASSERT_TRUE(WaitUntil([&] { return Status() == Told("IDS_TCP_LOST", host); }, 3s)) << Status().toStdString();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  EXPECT_FALSE(form.Tabs()->isEnabled());  // no stale values shown as live
  EXPECT_TRUE(form.IsEnabled(IDC_COMBO_CONNECTION));
}

// A write the controller did not confirm is named on the status line, by its field's
// label where one names it, else by its address; the value stays in the image.
TEST_F(MainFormTest, UnconfirmedWriteNamesWhatWasNotSaved) {
  MakeForm();
  ConnectSerial();
  controller_.SetDropProbability(1);
  COrvaneProc& proxy = proxy_;
  struct Case {
    int offset;
    int block;
    QString named;
  };
  const Case cases[] = {
      {protocol::kProjectorName, protocol::kBlockProjector, FileText("Korean", "IDC_PROJ_STATIC_NAME").remove(u':').trimmed()},
      {protocol::kPowerMacro, protocol::kBlockPowerMacro, QStringLiteral("0x011")},
  };
  for (const Case& c : cases) {
    proxy.Image()[c.offset] = 0x41;
    ASSERT_EQ(protocol::SendImageRange(&proxy, proxy.Memory(), c.offset, c.block, 1), 1);
    const QString told = Told("IDS_MSG_NOTSAVED", c.named.toStdString());
    EXPECT_TRUE(WaitUntil([&] { return Status() == told; }, 3s)) << Status().toStdString();
    EXPECT_EQ(proxy.Image()[c.offset], 0x41);
    EXPECT_TRUE(Connected());
  }
}

// Replies posted by a link that is gone change nothing: not the state, not a new search.
TEST_F(MainFormTest, StaleRepliesAfterCancelChangeNothing) {
  CMainForm& form = MakeForm();
  Click(IDC_BUTTON_CONNECT);  // a search with no port: no port is open
  form.Handle().Post(protocol::OrvaneRxDataMessage(), protocol::kCodeImage, 0);
  WaitUntil([] { return false; }, 50ms);
  EXPECT_FALSE(Connected());
  EXPECT_TRUE(proxy_.SerialLink()->IsSearching());
  form.Handle().Post(protocol::OrvaneRxDataMessage(), protocol::kCodeImage, 0);
  form.Handle().Post(protocol::OrvaneRxDataMessage(), protocol::kCodeFactoryReset, 0);
  Click(IDC_BUTTON_CONNECT);  // cancelled before the replies were taken
  WaitUntil([] { return false; }, 50ms);
  EXPECT_FALSE(Connected());
  EXPECT_EQ(proxy_.SerialLink(), nullptr);

  // A new search on a port that stays silent: a stale image reply must not end it.
  PtyPair silent;
  UseSerialPorts(silent.slave_path());
  Click(IDC_BUTTON_CONNECT);
  form.Handle().Post(protocol::OrvaneRxDataMessage(), protocol::kCodeImage, 0);
  Click(IDC_BUTTON_CONNECT);
  Click(IDC_BUTTON_CONNECT);
  ASSERT_TRUE(WaitUntil([this] { return proxy_.SerialLink() && proxy_.SerialLink()->IsOpen(); }));
  WaitUntil([] { return false; }, 100ms);
  EXPECT_FALSE(Connected());
  EXPECT_TRUE(proxy_.SerialLink()->IsSearching());
  EXPECT_EQ(Status(), FileText("Korean", "IDS_MSG_SEARCH"));
}

}  // namespace
