// The projector page through real widgets against the simulated controller on a
// pseudo-terminal: what each user action writes, in which order, and what the controller
// then holds; protocol files imported and exported through the page's buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/CMainForm.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "pages/projector/CSubPROJ1.h"
#include "pages/projector/CSubPROJ2.h"
#include "pages/projector/CTabPagePROJ.h"
#include "protocol/settings_image.h"
#include "proxy/COrvaneProc.h"
#include "res/ids_main_form.h"
#include "res/ids_projector_page.h"
#include "res/ids_projector_pjlink.h"
#include "res/ids_projector_rs232.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/user_input.h"
#include "support/window_fixture.h"
#include "ui/combo_box.h"
#include "ui/file_dialog.h"
#include "ui/ip_address_edit.h"
#include "ui/message_box.h"

namespace {

namespace p = protocol;
using testing_support::Focus;
using testing_support::TypeAndLeave;
using testing_support::WaitUntil;

const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

// Connects the real main form to a simulated controller and opens the projector tab. Tests act on
// the widgets, wait with WaitForRequests, then compare Requests() with the expected writes and
// runs, and Held() with the expected memory.
class ProjectorPageTest : public testing_support::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseSerialPorts(pty_);
    // Derived fixtures change the controller's memory here, before the connection is made, so that
    // the page comes up showing their values.
    BeforeConnect();
    MakeForm(kModuleDir);
    form_->show();
    form_->activateWindow();
    // Qt gives a widget keyboard focus only in an active window, and the edits store their text
    // when they lose focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    form_->Tabs()->setCurrentIndex(CMainForm::kTabProjector);
    // Drops what connecting itself sent, so a test starts with an empty log.
    controller_.ResetStats();
  }
  void TearDown() override {
    // The handlers capture locals of the test by reference and must not outlive it.
    ui::SetFileDialogHandler({});
    WindowFixture::TearDown();
  }

  virtual void BeforeConnect() {}

  CTabPagePROJ& page() { return *form_->ProjectorPage(); }
  CSubPROJ1& rs232() { return *page().Rs232Page(); }
  CSubPROJ2& pjlink() { return *page().PjLinkPage(); }

  // Requests the controller received since the last look: "W<address>/<count>" for a block
  // write, "R<selector>" for a run-command.
  std::vector<std::string> Requests() {
    std::vector<std::string> seen;
    for (const sim::Received& r : controller_.GetStats().log) {
      char text[32];
      if (r.kind == sim::Request::kBlockWrite) {
        // Address and count are sent low byte first: bytes 27 01 14 00 give "W127/20".
        std::snprintf(text, sizeof text, "W%X/%d", r.bytes[4] | (r.bytes[5] << 8), r.bytes[6] | (r.bytes[7] << 8));
      } else if (r.kind == sim::Request::kRunCommand) {
        // Bit 7 is masked off, so the text shows the low seven bits as the selector.
        std::snprintf(text, sizeof text, "R%d", r.bytes[4] & 0x7F);
      } else {
        // Other kinds of request are left out, so they cannot upset the expected lists.
        continue;
      }
      seen.emplace_back(text);
    }
    // Also sets the counts that WaitForRequests looks at back to zero.
    controller_.ResetStats();
    return seen;
  }
  // Waits until the controller has answered `count` requests and then holds the image.
  void WaitForRequests(std::size_t count) {
    // The count runs from the last Requests() or ResetStats(), not from the previous wait.
    // Reaching it is enough: a surplus request shows up only when the test compares the list from
    // Requests(). A timeout is recorded as a failure, but the test goes on.
    EXPECT_TRUE(WaitUntil([&] {
      const sim::Stats s = controller_.GetStats();
      return static_cast<std::size_t>(s.Count(sim::Request::kBlockWrite) + s.Count(sim::Request::kRunCommand)) >=
             count;
    }));
  }
  sim::Bytes Held(int offset, int count) {
    const sim::Bytes memory = controller_.Memory();
    return sim::Bytes(memory.begin() + offset, memory.begin() + offset + count);
  }
  void ExpectControllerHoldsTheImage() {
    // Compares the whole image, so it also catches a byte changed in the program's copy but never
    // sent, or one written to the wrong place.
    const sim::Bytes memory = controller_.Memory();
    EXPECT_EQ(std::memcmp(memory.data(), proxy_.Image(), p::kImageSize), 0);
  }

  // As TypeAndLeave, for characters no key of the test keyboard has (an input method's).
  static void TypeTextAndLeave(QWidget* edit, const QString& text, QWidget* next) {
    Focus(edit);
    // Selecting everything and deleting it makes the new text replace the old one instead of
    // adding to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Sends one event per UTF-16 unit; the text travels with the event, since the key itself is
    // unknown.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Leaving the edit is what makes the page take the text.
    Focus(next);
  }
  static void Choose(ui::ComboBox* list, int index) {
    list->SetCurSel(index);
    // Qt emits activated only for a user's choice, not for an index set by code, so it is emitted
    // by hand. The index is set first so that handlers find the new selection.
    emit list->activated(index);
  }
  static void Click(ui::TemplateDialog& dialog, int id) { dialog.ControlAs<QAbstractButton>(id)->click(); }

  std::string WriteProtocolFile(const char* name, const std::string& text) {
    const std::string path = (std::filesystem::path(files_.path().toStdString()) / name).string();
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  QTemporaryDir files_;
  sim::Simulator controller_;
  // Must stay below controller_: members are initialized in the order of declaration, and this
  // initializer calls it.
  std::string pty_ = controller_.StartPty();
};

TEST_F(ProjectorPageTest, ImportWritesNameFlagsLineSettingsAndEveryRowAndTheControllerHoldsTheFile) {
  // The file's name without its extension becomes the projector's name, as the checks on "Hall 2"
  // below show.
  const std::string path = WriteProtocolFile("Hall 2.ini",
                                             "[PROJECTOR]\n"
                                             "SERIAL_INFO=19200, 8, 2, 2\n"
                                             "POWER_ON=01 02 0d\n"
                                             "INPUT_RGB=A1 02 01 0D\n"
                                             "VIDEO_SHOW=P W R SP O N CR\n");
  std::vector<ui::FileDialogRequest> asked;
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest& request) {
    asked.push_back(request);
    return QString::fromStdString(path);
  });
  Click(rs232(), IDC_PROJRS_CHECK_CHARMODE);  // the import goes back to hexadecimal
  WaitForRequests(1);
  // Discards the flags write caused by the check box.
  Requests();

  Click(page(), IDC_PROJ_BUTTON_FILEIMPORT);
  // Four writes for name, flags, rate and frame, then two for each of the eight rows: 4 + 8 * 2 =
  // 20.
  WaitForRequests(20);
  std::vector<std::string> expected = {"W112/20", "W102/1", "W100/1", "W101/1"};
  for (int k = 0; k < 8; ++k) {
    char text[32];
    // Records lie 21 bytes apart, one timing byte and a 20-byte unit. For k = 1 that is 0x13B for
    // the timing and 0x13C for the unit.
    std::snprintf(text, sizeof text, "W%X/1", 0x126 + 21 * k);
    expected.emplace_back(text);
    std::snprintf(text, sizeof text, "W%X/20", 0x127 + 21 * k);
    expected.emplace_back(text);
  }
  EXPECT_EQ(Requests(), expected);
  ExpectControllerHoldsTheImage();
  EXPECT_EQ(Held(p::kProjectorName, 7), (sim::Bytes{'H', 'a', 'l', 'l', ' ', '2', 0}));
  // 19200 is entry 6 of the rate list. The frame byte is 0x0C: stop bits entry 2 in bits 1-2 and
  // parity entry 1 in bits 3-4; the file's parity 2 is that entry, EVEN. The last byte holds the
  // flags, 0 again because character mode was switched off.
  EXPECT_EQ(Held(p::kProjectorBaudIndex, 3), (sim::Bytes{6, (2 << 1) | (1 << 3), 0}));
  // The timing byte 0x12 has the send count's index 1 in its high half and the interval's index 2
  // in its low half. The command's length, 3, comes next.
  EXPECT_EQ(Held(p::Rs232RecordOffset(0), 6), (sim::Bytes{0x12, 3, 0x01, 0x02, 0x0D, 0}));  // count kept
  EXPECT_EQ(Held(p::Rs232RecordOffset(2) + 1, 5), (sim::Bytes{4, 0xA1, 0x02, 0x01, 0x0D}));
  EXPECT_EQ(Held(p::Rs232RecordOffset(1) + 1, 1), sim::Bytes{0});  // missing key: empty command

  EXPECT_EQ(page().GetText(IDC_PROJ_EDIT_NAME), QStringLiteral("Hall 2"));
  EXPECT_FALSE(rs232().GetCheck(IDC_PROJRS_CHECK_CHARMODE));
  // Lower case survives because the row is not shown again from the stored bytes, which would give
  // "0D".
  EXPECT_EQ(rs232().GetText(ProjRsRowBase(1) + kProjRsEdit), QStringLiteral("01 02 0d"));  // the file's text
  EXPECT_EQ(rs232().GetText(IDC_PROJRS_COMBO_PARITY), QStringLiteral("EVEN"));

  // The first dialog starts in the home folder, the next in the folder last used.
  Click(page(), IDC_PROJ_BUTTON_FILEIMPORT);
  // Importing the same file again still sends all 20 writes: an import does not skip values the
  // image already holds.
  WaitForRequests(20);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(asked[0].save);
  EXPECT_EQ(asked[0].initial_folder, home_.path());
  EXPECT_EQ(asked[1].initial_folder, files_.path());
  EXPECT_TRUE(asked[0].filter.contains(QStringLiteral("*.ini")));
}

TEST_F(ProjectorPageTest, AFileThatCannotBeReadIsToldAndNothingIsImported) {
  // Missing, and a file that is not a protocol file (it would empty every command).
  {
    // The inner block closes the stream, so the text is on disk before the import reads it.
    std::ofstream readme((files_.path() + QStringLiteral("/README.md")).toStdString());
    readme << "# Orvane\n\nSee the manual.\n";
  }
  for (const char* name : {"/gone.ini", "/README.md"}) {
    // The first name was never created; the second exists but has no [PROJECTOR] section.
    ui::SetFileDialogHandler([&](const ui::FileDialogRequest&) { return files_.path() + QString::fromLatin1(name); });
    std::vector<ui::MessageBoxRequest> boxes;
    ui::ScopedMessageBoxHandler box([&](const ui::MessageBoxRequest& r) {
      boxes.push_back(r);
      return ui::IDOK;
    });
    const QString before = rs232().GetText(ProjRsRowBase(1) + kProjRsEdit);
    const QString name_before = page().GetText(IDC_PROJ_EDIT_NAME);
    Click(page(), IDC_PROJ_BUTTON_FILEIMPORT);
    // Stops the test here if no box came up, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u) << name;
    EXPECT_TRUE(boxes[0].text.startsWith(
        QString::fromStdString(platform::CurrentLanguage().GetMessagePart("IDS_PROJMSG_FILE_READ_ERROR"))));
    EXPECT_EQ(rs232().GetText(ProjRsRowBase(1) + kProjRsEdit), before);
    EXPECT_EQ(page().GetText(IDC_PROJ_EDIT_NAME), name_before);
    // There is no request to wait for, so the event loop runs for a while to give an unwanted one
    // time to arrive.
    QTest::qWait(100);
    EXPECT_TRUE(Requests().empty());
  }
}

TEST_F(ProjectorPageTest, ExportWritesWhatTheEditorShowsAndAMalformedFileIsRefusedWhole) {
  QString saved = files_.path() + QStringLiteral("/room");
  // Captured by reference: assigning saved further down changes the file this same handler answers
  // with.
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest&) { return saved; });
  Click(page(), IDC_PROJ_BUTTON_FILEEXPORT);
  std::ifstream in((saved + QStringLiteral(".ini")).toStdString());  // the default extension
  std::stringstream text;
  text << in.rdbuf();
  // The commands come out in hexadecimal because the editor is in that mode: "PWR ON" and a
  // carriage return are 50 57 52 20 4F 4E 0D.
  EXPECT_TRUE(text.str().starts_with("[PROJECTOR]\nSERIAL_INFO=9600,8,1,0\nPOWER_ON=50 57 52 20 4F 4E 0D\n"
                                     "POWER_OFF=50 57 52 20 4F 46 46 0D\nINPUT_01=49 4E"))
      << text.str();
  EXPECT_TRUE(Requests().empty());  // export sends nothing

  // Two fields are no line settings: the file is refused whole and nothing is written.
  std::vector<ui::MessageBoxRequest> boxes;
  {
    ui::ScopedMessageBoxHandler box([&](const ui::MessageBoxRequest& r) {
      boxes.push_back(r);
      return ui::IDOK;
    });
    const sim::Bytes before = Held(p::kProjectorBaudIndex, 2);
    saved = QString::fromStdString(WriteProtocolFile("two.ini", "[PROJECTOR]\nSERIAL_INFO=19200,8\n"));
    Click(page(), IDC_PROJ_BUTTON_FILEIMPORT);
    ASSERT_EQ(boxes.size(), 1u);
    // The message names the key at fault.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("SERIAL_INFO"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Held(p::kProjectorBaudIndex, 2), before);
  }
}

// A controller whose baud-rate byte names no rate of the list.
class UnlistedLineSettingsTest : public ProjectorPageTest {
 protected:
  void BeforeConnect() override {
    // Starts from the factory contents and changes one byte, so the rate is the one line setting
    // without a list entry.
    sim::Bytes memory = sim::Simulator::FactoryMemory();
    memory[p::kProjectorBaudIndex] = 0xFF;
    controller_.LoadMemory(memory);
  }
};

// The export writes the default for a line setting the editor shows unselected, and says so.
TEST_F(UnlistedLineSettingsTest, ExportWritesTheDefaultsAndSaysSo) {
  QString saved = files_.path() + QStringLiteral("/defaults.ini");
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest&) { return saved; });
  Click(page(), IDC_PROJ_BUTTON_FILEEXPORT);
  std::ifstream in(saved.toStdString());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(text.str().starts_with("[PROJECTOR]\nSERIAL_INFO=9600,")) << text.str();
  EXPECT_EQ(form_->StatusText(),
            QString::fromStdString(platform::CurrentLanguage().GetText("IDS_PROJMSG_EXPORT_DEFAULT_SERIAL")));

  // The note is about that export: the next import, even a cancelled one, clears it.
  ui::SetFileDialogHandler([](const ui::FileDialogRequest&) { return QString(); });
  Click(page(), IDC_PROJ_BUTTON_FILEIMPORT);
  EXPECT_TRUE(form_->StatusText().isEmpty()) << form_->StatusText().toStdString();
  // The default rate goes into the file alone; the controller is not written.
  EXPECT_TRUE(Requests().empty());
}

TEST_F(ProjectorPageTest, EditorWritesEachChangeAndTriesCommandsAfterStoringThem) {
  QWidget* power_on = rs232().Control(ProjRsRowBase(1) + kProjRsEdit);
  QWidget* power_off = rs232().Control(ProjRsRowBase(2) + kProjRsEdit);
  TypeAndLeave(power_on, QStringLiteral("01 02 0d"), power_off);
  WaitForRequests(1);
  // The timing byte did not change, so only the unit at 0x127 goes out, one past the record's
  // address 0x126.
  EXPECT_EQ(Requests(), std::vector<std::string>{"W127/20"});
  // The unit is the length, then the command's bytes, then zeros up to 20.
  sim::Bytes unit(20, 0);
  unit[0] = 3, unit[1] = 0x01, unit[2] = 0x02, unit[3] = 0x0D;
  EXPECT_EQ(Held(p::Rs232RecordOffset(0) + 1, 20), unit);

  // Leaving an unchanged edit sends nothing; "▶" of an unchanged row only runs it.
  Focus(power_on);
  Focus(power_off);
  Click(rs232(), ProjRsRowBase(3) + kProjRsButton);
  WaitForRequests(1);
  EXPECT_EQ(Requests(), std::vector<std::string>{"R17"});

  // A changed row is stored before it runs; the interval alone is one byte.
  Choose(rs232().Combo(ProjRsRowBase(5) + kProjRsInterval), 2);
  WaitForRequests(1);
  // Row 5's record starts at 0x126 + 21 * 4 = 0x17A, and its first byte is the timing.
  EXPECT_EQ(Requests(), std::vector<std::string>{"W17A/1"});
  // The text is set without leaving the edit, and click() does not move the focus, so the button's
  // own handler has to store the row before running it.
  rs232().SetText(ProjRsRowBase(8) + kProjRsEdit, QStringLiteral("AA"));
  Click(rs232(), ProjRsRowBase(8) + kProjRsButton);
  WaitForRequests(2);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"W1BA/20", "R34"}));

  // Line settings: one byte each; bits the editor does not own stay.
  Choose(rs232().Combo(IDC_PROJRS_COMBO_BAUDRATE), 11);
  Choose(rs232().Combo(IDC_PROJRS_COMBO_PARITY), 2);
  WaitForRequests(2);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"W100/1", "W101/1"}));
  // Rate entry 11, and parity entry 2 in bits 3-4, which makes 0x10.
  EXPECT_EQ(Held(p::kProjectorBaudIndex, 2), (sim::Bytes{11, 2 << 3}));

  // Character mode writes only the flags byte and shows every row again.
  Click(rs232(), IDC_PROJRS_CHECK_CHARMODE);
  WaitForRequests(1);
  EXPECT_EQ(Requests(), std::vector<std::string>{"W102/1"});
  // A blank is shown as SP, and 0x0D, which is not printable, stays in hexadecimal.
  EXPECT_EQ(rs232().GetText(ProjRsRowBase(2) + kProjRsEdit), QStringLiteral("P W R SP O F F 0D"));
  Click(rs232(), IDC_PROJRS_CHECK_CHARMODE);
  EXPECT_EQ(rs232().GetText(ProjRsRowBase(2) + kProjRsEdit), QStringLiteral("50 57 52 20 4F 46 46 0D"));
  // The second click's write must have arrived, or the comparison below could meet the old flags
  // byte.
  WaitForRequests(1);
  ExpectControllerHoldsTheImage();
}

// A row typed as text stores what the syntax gives; the status line names the rest.
TEST_F(ProjectorPageTest, CommandTokensTheSyntaxDoesNotKnowAreNamedOnTheStatusLine) {
  QWidget* power_off = rs232().Control(ProjRsRowBase(2) + kProjRsEdit);
  QWidget* next = rs232().Control(ProjRsRowBase(3) + kProjRsEdit);
  // The text holds a backslash and the letter r, not a carriage return, so "OFF\r" is one unknown
  // token.
  TypeAndLeave(power_off, QStringLiteral("PWR OFF\\r 0D"), next);
  WaitForRequests(1);
  sim::Bytes unit(20, 0);
  // Of the three tokens only 0D gives a byte, so the stored length is 1.
  unit[0] = 1, unit[1] = 0x0D;
  EXPECT_EQ(Held(p::Rs232RecordOffset(1) + 1, 20), unit);
  const QString status = form_->StatusText();
  EXPECT_TRUE(status.contains(QStringLiteral("\"PWR\"")) && status.contains(QStringLiteral("\"OFF\\r\"")))
      << status.toStdString();
  // The text must also contain a 2, the number of the edited row.
  EXPECT_TRUE(status.contains(u'2')) << status.toStdString();
}

TEST_F(ProjectorPageTest, NameIsWrittenOnLeavingOnlyWhenChanged) {
  QWidget* name = page().Control(IDC_PROJ_EDIT_NAME);
  QWidget* other = rs232().Control(ProjRsRowBase(1) + kProjRsEdit);
  Focus(name);
  // Passing through the field without typing must not send the name.
  Focus(other);
  QTest::qWait(100);
  EXPECT_TRUE(Requests().empty());
  TypeAndLeave(name, QStringLiteral("Room A"), other);
  WaitForRequests(1);
  EXPECT_EQ(Requests(), std::vector<std::string>{"W112/20"});
  sim::Bytes expected = {0x52, 0x6F, 0x6F, 0x6D, 0x20, 0x41};
  expected.resize(20, 0);
  EXPECT_EQ(Held(p::kProjectorName, 20), expected);
}

TEST_F(ProjectorPageTest, ANameWithAControlCharacterIsRefused) {
  std::vector<ui::MessageBoxRequest> boxes;
  ui::ScopedMessageBoxHandler box([&](const ui::MessageBoxRequest& r) {
    boxes.push_back(r);
    return ui::IDOK;
  });
  QWidget* name = page().Control(IDC_PROJ_EDIT_NAME);
  QWidget* other = rs232().Control(ProjRsRowBase(1) + kProjRsEdit);
  const QString stored = page().GetText(IDC_PROJ_EDIT_NAME);
  Focus(name);
  // The tab is put in by code, because typing it would move the focus instead. The field already
  // has the focus, so moving on triggers the check.
  page().SetText(IDC_PROJ_EDIT_NAME, QStringLiteral("Room\tA"));
  Focus(other);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].caption.isEmpty());
  // The refused text is replaced by the stored name.
  EXPECT_EQ(page().GetText(IDC_PROJ_EDIT_NAME), stored);
  QTest::qWait(100);
  EXPECT_TRUE(Requests().empty());
}

// Seven Korean letters are 21 bytes: one more than the field's 19 and its terminator.
TEST_F(ProjectorPageTest, NameTooLongInUtf8IsRefusedByNameAndTheFieldShowsWhatIsStored) {
  std::vector<ui::MessageBoxRequest> boxes;
  ui::ScopedMessageBoxHandler answer([&](const ui::MessageBoxRequest& r) {
    boxes.push_back(r);
    return ui::IDOK;
  });
  QWidget* name = page().Control(IDC_PROJ_EDIT_NAME);
  QWidget* other = rs232().Control(ProjRsRowBase(1) + kProjRsEdit);
  const sim::Bytes before = Held(p::kProjectorName, 20);
  const QString stored = page().GetText(IDC_PROJ_EDIT_NAME);
  TypeTextAndLeave(name, QStringLiteral("강의실가나다라"), other);
  ASSERT_EQ(boxes.size(), 1u);
  QString label = page().GetText(IDC_PROJ_STATIC_NAME).trimmed();
  // The label's last character is dropped before the comparison, as the message repeats only the
  // name in front of it.
  label.chop(1);
  EXPECT_TRUE(boxes[0].text.startsWith(label.trimmed())) << boxes[0].text.toStdString();
  // The message also tells the limit of 19 bytes.
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("19"))) << boxes[0].text.toStdString();
  EXPECT_EQ(page().GetText(IDC_PROJ_EDIT_NAME), stored);
  QTest::qWait(100);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Held(p::kProjectorName, 20), before);

  // Six letters, 18 bytes, fit.
  TypeTextAndLeave(name, QStringLiteral("강의실가나다"), other);
  WaitForRequests(1);
  // Still the one box from before: the shorter name is accepted without a message.
  EXPECT_EQ(boxes.size(), 1u);
  const QByteArray six = QStringLiteral("강의실가나다").toUtf8();
  sim::Bytes expected(six.begin(), six.end());
  expected.resize(20, 0);
  EXPECT_EQ(Held(p::kProjectorName, 20), expected);
}

// A controller set to PJLink, with the PJLink address and port not yet set.
class PjlinkPageTest : public ProjectorPageTest {
 protected:
  void BeforeConnect() override {
    sim::Bytes memory = sim::Simulator::FactoryMemory();
    // Sets the method bit and leaves the other flags as they are.
    memory[p::kProjectorFlags] |= p::kProjectorPjlink;
    // Four address bytes and two port bytes.
    std::fill(memory.begin() + p::kPjlinkAddress, memory.begin() + p::kPjlinkAddress + 6, 0);
    controller_.LoadMemory(memory);
  }
};

TEST_F(PjlinkPageTest, SavesAddressPortInputsAndAvMute) {
  // No method selected, file buttons disabled, a blank address and port 0 shown as 1.
  ASSERT_TRUE(pjlink().isVisible());
  EXPECT_EQ(page().Combo(IDC_PROJ_COMBO_TYPE)->GetCurSel(), -1);
  EXPECT_FALSE(page().IsEnabled(IDC_PROJ_BUTTON_FILEIMPORT));
  EXPECT_TRUE(pjlink().IpAddress(IDC_PROJPL_IPADDR)->IsBlank());
  EXPECT_EQ(pjlink().GetText(IDC_PROJPL_EDIT_CTRLPORT), QStringLiteral("1"));
  Click(pjlink(), IDC_PROJPL_BUTTON_IPSET);
  WaitForRequests(1);
  EXPECT_EQ(Requests(), std::vector<std::string>{"W103/6"});
  // Pressing Set stores the port as shown, 1, low byte first, although the controller held 0.
  EXPECT_EQ(Held(p::kPjlinkAddress, 6), (sim::Bytes{0, 0, 0, 0, 0x01, 0x00}));

  pjlink().IpAddress(IDC_PROJPL_IPADDR)->SetAddress(192, 168, 0, 100);
  pjlink().SetText(IDC_PROJPL_EDIT_CTRLPORT, QStringLiteral("4352"));
  Click(pjlink(), IDC_PROJPL_BUTTON_IPSET);
  WaitForRequests(1);
  EXPECT_EQ(Requests(), std::vector<std::string>{"W103/6"});
  EXPECT_EQ(Held(p::kPjlinkAddress, 6), (sim::Bytes{0xC0, 0xA8, 0x00, 0x64, 0x00, 0x11}));

  QWidget* in1 = pjlink().Control(IDC_PROJPL_EDIT_IN1);
  TypeAndLeave(in1, QStringLiteral("3"), pjlink().Control(IDC_PROJPL_EDIT_IN2));
  WaitForRequests(1);
  EXPECT_EQ(Requests(), std::vector<std::string>{"W109/2"});
  // An input number is stored as up to two ASCII characters, so "3" is 0x33 followed by a zero.
  EXPECT_EQ(Held(p::kPjlinkInputs, 2), (sim::Bytes{0x33, 0x00}));

  // "▶" of input 3 stores its changed number first; unchanged, it only runs.
  pjlink().SetText(IDC_PROJPL_EDIT_IN3, QStringLiteral("33"));
  Click(pjlink(), ProjPlRowBase(5) + kProjPlButton);
  WaitForRequests(2);
  // Each input number takes two bytes from 0x109 on, which puts input 3 at 0x109 + 2 * 2 = 0x10D.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"W10D/2", "R19"}));
  Click(pjlink(), ProjPlRowBase(5) + kProjPlButton);
  Click(pjlink(), ProjPlRowBase(7) + kProjPlButton);
  WaitForRequests(2);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"R19", "R33"}));

  // AV-mute on every click: both "3", then AUDIO alone "2", then none "0".
  pjlink().SetCheck(IDC_PROJPL_CHECK_CUTV, false);
  pjlink().SetCheck(IDC_PROJPL_CHECK_CUTA, false);
  Click(pjlink(), IDC_PROJPL_CHECK_CUTV);
  Click(pjlink(), IDC_PROJPL_CHECK_CUTA);
  WaitForRequests(2);
  EXPECT_EQ(Held(p::kPjlinkAvMute, 1), sim::Bytes{'3'});
  Click(pjlink(), IDC_PROJPL_CHECK_CUTV);
  // Requests() is not called between these steps, so the awaited count keeps growing: 2, 3, 4.
  WaitForRequests(3);
  EXPECT_EQ(Held(p::kPjlinkAvMute, 1), sim::Bytes{'2'});
  Click(pjlink(), IDC_PROJPL_CHECK_CUTA);
  WaitForRequests(4);
  EXPECT_EQ(Held(p::kPjlinkAvMute, 1), sim::Bytes{'0'});
  EXPECT_EQ(Requests(), (std::vector<std::string>{"W111/1", "W111/1", "W111/1", "W111/1"}));

  // Choosing RS-232 clears only the method bit and shows the editor.
  Choose(page().Combo(IDC_PROJ_COMBO_TYPE), 0);
  WaitForRequests(1);
  EXPECT_EQ(Requests(), std::vector<std::string>{"W102/1"});
  EXPECT_TRUE(rs232().isVisible());
  EXPECT_TRUE(page().IsEnabled(IDC_PROJ_BUTTON_FILEEXPORT));
  // The comparison covers the whole image after all the edits above, so a stray change to another
  // byte would show here.
  ExpectControllerHoldsTheImage();
}

}  // namespace
