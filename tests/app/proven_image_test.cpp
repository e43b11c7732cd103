// The window shows and edits a controller's image only once two reads agree: a flipped
// bit 7 passes the 7-bit checksums, and the first edit would write the damaged bits of
// its byte back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>

#include "app/CMainForm.h"
#include "pages/CTabPageDEF.h"
#include "platform/ini_file.h"
#include "platform/language_texts.h"
#include "proxy/COrvaneProc.h"
#include "res/ids_basic_page.h"
#include "res/ids_main_form.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"

namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntil;

constexpr int kPowerMacro = 1;     // bit 0: the PD contact at start
constexpr int kScreenOffTime = 4;  // shown in edit 2349

QString FileText(const char* key) {
  std::error_code error;
  const auto ini = platform::IniFile::Load(platform::LanguageFile(ORVANE_MODULE_DIR, "Korean"), error);
  return ini ? QString::fromStdString(platform::ExpandLineBreaks(ini->Get("STRING", key, ""))) : QString();
}

// The same on the serial line and over the network.
class ProvenImageTest : public testing_support::WindowFixture<>, public ::testing::WithParamInterface<bool> {
 protected:
  void Connect() {
    if (GetParam()) {
      SetArgs({"ip=127.0.0.1:" + std::to_string(controller_.StartUdp("127.0.0.1", 0))});
      MakeForm();
    } else {
      UseSerialPorts(controller_.StartPty());
      MakeForm();
      form_->ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
    }
  }
  void DamageFirstRead() { controller_.SetDamagedBit7({{kPowerMacro, kScreenOffTime}, 1, 0}); }

  sim::Simulator controller_;
  const sim::Bytes factory_ = sim::Simulator::FactoryMemory();
};

TEST_P(ProvenImageTest, TheFirstEditAfterADamagedReadWritesOnlyItsOwnBit) {
  DamageFirstRead();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << form_->StatusText().toStdString();
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kReadAll), 3);  // the third decided
  CTabPageDEF& basic = *form_->BasicPage();
  EXPECT_EQ(basic.GetText(IDC_MOTOR_EDIT_PROJOFFTIMEM1), QString::number(factory_[kScreenOffTime]));

  basic.ControlAs<QAbstractButton>(IDC_PWRMACRO_CHECK_PONPD)->click();
  ASSERT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kBlockWrite) >= 1; }, 5s));
  EXPECT_EQ(controller_.Memory()[kPowerMacro], factory_[kPowerMacro] ^ 0x01);
  EXPECT_EQ(controller_.Memory()[kScreenOffTime], factory_[kScreenOffTime]);
}

// No two of three reads agree: the pages stay disabled, nothing is written, and the
// status line says why.
TEST_P(ProvenImageTest, AControllerWhoseReadsNeverAgreeIsNotShown) {
  DamageFirstRead();
  controller_.SetDamagedReadAll(1);
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return form_->StatusText() == FileText("IDS_MSG_READS_DISAGREE"); }))
      << form_->StatusText().toStdString();
  EXPECT_FALSE(Connected());
  EXPECT_FALSE(form_->Tabs()->isEnabled());
  EXPECT_TRUE(form_->IsEnabled(IDC_COMBO_CONNECTION));
  EXPECT_EQ(proxy_.SerialLink(), nullptr);
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kBlockWrite), 0);
  EXPECT_EQ(controller_.Memory(), factory_);
}

INSTANTIATE_TEST_SUITE_P(Links, ProvenImageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& link) { return link.param ? "Udp" : "Pty"; });

}  // namespace
