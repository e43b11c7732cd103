#pragma once
// The main form connected to the simulated controller, with every write the pages send
// recorded (address, bytes, wait) as the proxy receives it, and helpers that drive the
// pages' widgets as a user does: clicks, typing, focus changes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainForm.h"
#include "pages/page_writes.h"
#include "platform/ini_file.h"
#include "platform/language_texts.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "res/ids_main_form.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"
#include "ui/edit.h"
#include "ui/ip_address_edit.h"
#include "ui/template_dialog.h"

namespace testing_support {

using namespace std::chrono_literals;

inline const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

// A text as the language file itself holds it, line breaks expanded.
inline QString FileText(const char* language, const char* key) {
  std::error_code error;
  const auto ini = platform::IniFile::Load(platform::LanguageFile(kModuleDir, language), error);
  if (!ini) return QStringLiteral("<no file>");
  return QString::fromStdString(platform::ExpandLineBreaks(ini->Get("STRING", key, "")));
}

class PageTest : public WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    pages::SetPageWriteObserver([this](const pages::PageWrite& write) { writes_.push_back(write); });
  }
  void TearDown() override {
    pages::SetPageWriteObserver({});
    WindowFixture::TearDown();
  }

  CMainForm& MakeForm() {
    WindowFixture::MakeForm(kModuleDir);
    form_->show();
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    return *form_;
  }

  // Connects the form through the simulator's pseudo-terminal, the only port it may try.
  void ConnectSerial(const sim::Bytes& memory = sim::Simulator::FactoryMemory()) {
    controller_.LoadMemory(memory);
    if (!form_) MakeForm();
    UseSerialPorts(pty_);
    Click(*form_, IDC_BUTTON_CONNECT);
    ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << form_->StatusText().toStdString();
  }

  void ConnectUdp(const sim::Bytes& memory = sim::Simulator::FactoryMemory()) {
    controller_.LoadMemory(memory);
    const std::uint16_t port = controller_.StartUdp("127.0.0.1", 0);
    if (!form_) MakeForm();
    form_->SetText(IDC_COMBO_CONNECTION, QStringLiteral("127.0.0.1:%1").arg(port));
    Click(*form_, IDC_BUTTON_CONNECT);
    ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << form_->StatusText().toStdString();
  }

  // Brings the tab holding `page` to the front so its widgets can take the focus.
  void ShowPage(QWidget* page) { form_->Tabs()->setCurrentWidget(page); }

  static void Click(ui::TemplateDialog& dialog, int id) {
    auto* button = dialog.ControlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    // Check boxes and radio buttons take clicks on their box and text only, which may be
    // far narrower than the control.
    const bool boxed = qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, boxed ? QPoint(6, button->height() / 2) : QPoint());
  }

  // Types into an edit as a user does after selecting what it shows.
  static void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClicks(edit, QString(c));
      } else {
        // A character no key of the test keyboard has, as an input method delivers it.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
  }

  // Clears the address field and types the dotted text; each dot moves on to the next field,
  // so every key goes to the field that has the focus.
  static void TypeAddress(ui::IpAddressEdit* address, const QString& text) {
    address->ClearAddress();
    address->setFocus();
    if (text.isEmpty()) return;
    const QStringList groups = text.split(u'.');
    for (qsizetype i = 0; i < groups.size(); ++i) {
      for (const QChar c : groups[i]) QTest::keyClicks(FocusOr(address->focusProxy()), QString(c));
      // Three digits move on by themselves.
      if (i + 1 < groups.size() && groups[i].size() < 3) QTest::keyClicks(FocusOr(address->focusProxy()), QStringLiteral("."));
    }
  }

  static QWidget* FocusOr(QWidget* fallback) {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus : fallback;
  }

  // Moves the focus away from whatever has it, to a control that takes it.
  static void MoveFocusTo(QWidget* other) {
    other->setFocus();
    QApplication::processEvents();
  }

  // The simulator has taken `count` block writes in all. Waits in the event loop: the
  // window thread takes the replies that let the link go on to its next request.
  bool ControllerTook(int count, std::chrono::milliseconds deadline = 2s) {
    return WaitUntil([&] { return ControllerWrites() >= count; }, deadline);
  }
  int ControllerWrites() const { return controller_.GetStats().Count(sim::Request::kBlockWrite); }
  sim::Bytes Memory() const { return controller_.Memory(); }

  sim::Simulator controller_;
  std::string pty_ = controller_.StartPty();
  std::vector<pages::PageWrite> writes_;
};

}  // namespace testing_support
