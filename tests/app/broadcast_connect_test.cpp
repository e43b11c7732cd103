// A connection typed as a broadcast address would reach every controller that hears it:
// the window asks who answers there and talks only to one of them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <arpa/inet.h>

#include "app/CMainForm.h"
#include "network/COrvaneSock.h"
#include "platform/language_texts.h"
#include "res/ids_main_form.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"
#include "ui/choice_dialog.h"

namespace {

using testing_support::WaitUntil;

std::uint32_t Address(const char* text) { return ntohl(inet_addr(text)); }

class BroadcastConnectTest : public testing_support::WindowFixture<> {
 protected:
  // The simulator starts first, on port 0, and the port it returns is what the tests put into
  // their addresses.
  void SetUp() override {
    WindowFixture::SetUp();
    port_ = controller_.StartUdp("127.0.0.1", 0);
    MakeForm();
    // Nothing goes to the real network: the answers are the test's.
    form_->SetBroadcastFinder([this](std::uint32_t broadcast, std::uint16_t port) {
      asked_broadcast_ = broadcast;
      asked_port_ = port;
      // answers_ is read when the form asks, so each test can fill it after SetUp has run.
      return network::BroadcastFind{answers_, 0, false};
    });
  }
  // The choice handler outlives the fixture, and one test's handler captures a local by reference;
  // clearing it keeps it from being called in a later test.
  ~BroadcastConnectTest() override { ui::SetChoiceHandler({}); }

  // Goes through the combo box and the button, the same path a user takes.
  void ConnectTo(const std::string& host) {
    form_->SetText(IDC_COMBO_CONNECTION, QString::fromStdString(host));
    form_->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
  }
  std::string Broadcast() const { return "255.255.255.255:" + std::to_string(port_); }

  sim::Simulator controller_;
  std::uint16_t port_ = 0;
  std::vector<network::BroadcastAnswer> answers_;
  std::uint32_t asked_broadcast_ = 0;
  std::uint16_t asked_port_ = 0;
};

TEST_F(BroadcastConnectTest, TheOneControllerThatAnsweredIsTheOnlyOneTalkedTo) {
  answers_ = {{Address("127.0.0.1"), false}};
  ConnectTo(Broadcast());
  // All four bytes are 255, so this value is the same in either byte order; the port is compared
  // as typed.
  EXPECT_EQ(asked_broadcast_, 0xFFFFFFFFu);
  EXPECT_EQ(asked_port_, port_);
  ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << form_->StatusText().toStdString();
  ASSERT_NE(proxy_.NetworkLink(), nullptr);
  EXPECT_EQ(proxy_.NetworkLink()->Address(), "127.0.0.1:" + std::to_string(port_));
}

TEST_F(BroadcastConnectTest, OfSeveralTheUserChoosesOneOrNone) {
  answers_ = {{Address("127.0.0.1"), false}, {Address("127.0.0.2"), true}};
  QStringList offered;
  ui::SetChoiceHandler([&offered](const ui::ChoiceRequest& request) {
    offered = request.items;
    return -1;  // cancelled
  });
  ConnectTo(Broadcast());
  EXPECT_EQ(offered, (QStringList{QString::fromStdString("127.0.0.1:" + std::to_string(port_)),
                                  QString::fromStdString("127.0.0.2:" + std::to_string(port_))}));
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  // A missing link alone would not show that nothing was sent, so the simulator's own count of
  // connection requests is checked as well.
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kConnection), 0);

  ui::SetChoiceHandler([](const ui::ChoiceRequest&) { return 0; });
  ConnectTo(Broadcast());
  ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << form_->StatusText().toStdString();
  EXPECT_EQ(proxy_.NetworkLink()->Address(), "127.0.0.1:" + std::to_string(port_));
}

// answers_ stays empty here, so the finder reports no controller.
TEST_F(BroadcastConnectTest, NobodyAnsweringIsToldAndNothingIsLinked) {
  ConnectTo(Broadcast());
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  const QString told = form_->StatusText();
  EXPECT_TRUE(told.contains(QStringLiteral("255.255.255.255"))) << told.toStdString();
  // The message is built from the current language's text, so the check holds in any language; it
  // names the address without the port.
  EXPECT_EQ(told, QString::fromStdString(platform::CurrentLanguage().GetFormattedText(
                      "IDS_MSG_BROADCAST_NONE", {std::string("255.255.255.255")})));
  // The address field must be usable again so that another one can be tried.
  EXPECT_TRUE(form_->IsEnabled(IDC_COMBO_CONNECTION));
}

}  // namespace
