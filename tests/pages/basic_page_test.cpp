// The basic page against the simulated controller: what each check box and timing edit
// sends, with which wait, and what the controller then holds.
#include "pages/CTabPageDEF.h"

#include <functional>

#include "pages/page_fixture.h"
#include "protocol/settings_image.h"
#include "res/ids_basic_page.h"
#include "ui/up_down.h"

namespace {

using namespace testing_support;
namespace p = protocol;

using BasicPageTest = PageTest;

TEST_F(BasicPageTest, CheckBoxesWriteTheirOwnBitAndKeepTheOthers) {
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  memory[p::kPadOptions] = 0xFE;
  memory[p::kPowerMacro] = 0x03;
  memory[p::kMotorAction] = 0x0F;
  ConnectSerial(memory);
  CTabPageDEF& page = *form_->BasicPage();
  ShowPage(&page);
  ASSERT_TRUE(writes_.empty());

  const struct {
    int box;
    std::uint16_t address;
    std::uint8_t sent;
  } clicks[] = {
      {IDC_PAD_CHECK_BEEP, 0x10, 0xFF},
      {IDC_PWRMACRO_CHECK_PCPD, 0x11, 0x13},
      {IDC_MOTOR_CHECK_PROJONM1, 0x20, 0x0E},    // unchecked
      {IDC_MOTOR_CHECK_PROJOFFM2, 0x20, 0x06},   // unchecked too
      {IDC_MOTOR_CHECK_PROJONM1, 0x20, 0x07},    // checked again
      {IDC_PWRMACRO_CHECK_PONPD, 0x11, 0x12},
  };
  for (const auto& c : clicks) {
    writes_.clear();
    Click(page, c.box);
    ASSERT_EQ(writes_.size(), 1u) << c.box;
    EXPECT_EQ(writes_[0].address, c.address) << c.box;
    EXPECT_EQ(writes_[0].data, std::vector<std::uint8_t>{c.sent}) << c.box;
    EXPECT_EQ(writes_[0].wait_ms, 220) << c.box;
  }
  ASSERT_TRUE(ControllerTook(std::size(clicks)));
  const sim::Bytes stored = Memory();
  EXPECT_EQ(stored[p::kPadOptions], 0xFF);
  EXPECT_EQ(stored[p::kPowerMacro], 0x12);
  EXPECT_EQ(stored[p::kMotorAction], 0x07);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), proxy_.Image()));

  // A motor box greys its delay controls, never its running time.
  Click(page, IDC_MOTOR_CHECK_PROJOFFM1);
  for (int id : {IDC_MOTOR_EDIT_PROJOFFDELAYM1, IDC_MOTOR_SPIN_PROJOFFDELAYM1, IDC_MOTOR_STATIC_PROJOFFDELAYM1})
    EXPECT_FALSE(page.IsEnabled(id)) << id;
  for (int id : {IDC_MOTOR_EDIT_PROJOFFTIMEM1, IDC_MOTOR_SPIN_PROJOFFTIMEM1, IDC_MOTOR_STATIC_PROJOFFTIMEM1})
    EXPECT_TRUE(page.IsEnabled(id)) << id;
  EXPECT_TRUE(page.IsEnabled(IDC_MOTOR_EDIT_PROJONDELAYM1));
}

// Every keystroke or arrow step that changes a timing goes out at once without waiting;
// the timer that follows finds nothing left to send.
TEST_F(BasicPageTest, TimingsAreSentAsTypedWithoutWaitingAndNotAgainAfterTheTimer) {
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  memory[p::kScreenOnDelay] = 0;        // 0x23, shown as "0"
  memory[p::kScreenOffRunTime] = 250;   // 0x22, above the range
  memory[p::kElevationOffRunTime] = 15; // 0x26
  ConnectSerial(memory);
  CTabPageDEF& page = *form_->BasicPage();
  ShowPage(&page);
  EXPECT_EQ(page.GetText(IDC_MOTOR_EDIT_PROJONDELAYM1), QStringLiteral("0"));
  EXPECT_EQ(page.GetText(IDC_MOTOR_EDIT_PROJOFFTIMEM1), QStringLiteral("240"));
  EXPECT_EQ(proxy_.Image()[p::kScreenOffRunTime], 250);  // kept until the user changes it
  ASSERT_TRUE(writes_.empty());  // filling the page sends nothing

  const auto up = [](QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Up); };
  const auto down = [](QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Down); };
  const struct {
    int edit;
    std::function<void(QLineEdit*)> act;
    std::uint16_t address;
    std::vector<int> sent;
    const char* shown;
  } cases[] = {
      {IDC_MOTOR_EDIT_PROJOFFTIMEM1, up, 0x22, {}, "240"},  // at the top: no change, 250 stays
      {IDC_MOTOR_EDIT_PROJONDELAYM1, [](QLineEdit* e) { TypeInto(e, QStringLiteral("12")); }, 0x23, {1, 12}, "12"},
      {IDC_MOTOR_EDIT_PROJOFFTIMEM1, [](QLineEdit* e) { TypeInto(e, QStringLiteral("999")); }, 0x22, {9, 99, 240}, "240"},
      {IDC_MOTOR_EDIT_PROJOFFTIMEM2, up, 0x26, {16}, "16"},
      {IDC_MOTOR_EDIT_PROJOFFTIMEM2, [&](QLineEdit* e) { down(e); down(e); }, 0x26, {15, 14}, "14"},
      {IDC_MOTOR_EDIT_PROJONTIMEM2, [](QLineEdit* e) { TypeInto(e, QString()); }, 0x28, {0}, "0"},  // emptied
  };
  int total = 0;
  for (const auto& c : cases) {
    writes_.clear();
    QLineEdit* edit = page.EditControl(c.edit);
    c.act(edit);
    EXPECT_EQ(page.GetText(c.edit), QString::fromLatin1(c.shown)) << c.edit;
    ASSERT_EQ(writes_.size(), c.sent.size()) << c.edit;
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(writes_[i].address, c.address) << c.edit;
      EXPECT_EQ(writes_[i].data, std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.sent[i])}) << c.edit;
      EXPECT_EQ(writes_[i].wait_ms, 0) << c.edit;
    }
    total += static_cast<int>(c.sent.size());
  }
  writes_.clear();
  // The commits 500 ms after the last changes run and find the image matching.
  const auto timers_done = [&] {
    for (int edit : {IDC_MOTOR_EDIT_PROJONDELAYM1, IDC_MOTOR_EDIT_PROJOFFTIMEM1, IDC_MOTOR_EDIT_PROJOFFTIMEM2,
                     IDC_MOTOR_EDIT_PROJONTIMEM2}) {
      if (page.HasTimer(edit)) return false;
    }
    return true;
  };
  ASSERT_TRUE(WaitUntil(timers_done, 3s));
  EXPECT_TRUE(writes_.empty());
  ASSERT_TRUE(ControllerTook(total));
  const sim::Bytes stored = Memory();
  EXPECT_EQ(stored[p::kScreenOnDelay], 12);
  EXPECT_EQ(stored[p::kScreenOffRunTime], 240);
  EXPECT_EQ(stored[p::kElevationOffRunTime], 14);
  EXPECT_EQ(stored[p::kElevationOnRunTime], 0);
}

// When the image byte no longer matches the control as the timer fires (a reply stored
// another value meanwhile), the commit sends the control's value again, acknowledged.
TEST_F(BasicPageTest, TimerSendsAgainWithAcknowledgementWhenTheImageChangedMeanwhile) {
  ConnectSerial();
  CTabPageDEF& page = *form_->BasicPage();
  ShowPage(&page);
  TypeInto(page.EditControl(IDC_MOTOR_EDIT_PROJONDELAYM1), QStringLiteral("7"));
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].wait_ms, 0);
  proxy_.Image()[p::kScreenOnDelay] = 3;
  ASSERT_TRUE(WaitUntil([&] { return writes_.size() == 2; }, 2s));
  EXPECT_EQ(writes_[1].address, 0x23);
  EXPECT_EQ(writes_[1].data, std::vector<std::uint8_t>{7});
  EXPECT_EQ(writes_[1].wait_ms, 1000);
  EXPECT_FALSE(page.HasTimer(IDC_MOTOR_EDIT_PROJONDELAYM1));
  ASSERT_TRUE(ControllerTook(2));
  EXPECT_EQ(Memory()[p::kScreenOnDelay], 7);
}

// A link that is still searching must not get settings: the page shows nothing and sends
// nothing until a controller has answered.
TEST_F(BasicPageTest, NothingIsSentWhileNotConnected) {
  MakeForm();
  controller_.SetSilent(true);  // the search keeps trying the simulator's line
  UseSerialPorts(pty_);
  Click(*form_, IDC_BUTTON_CONNECT);
  ASSERT_NE(proxy_.SerialLink(), nullptr);

  CTabPageDEF page(document_);  // enabled, unlike the form's own page
  page.show();
  proxy_.Image()[p::kPadOptions] = 0x01;
  page.UpdateFromImage();
  EXPECT_FALSE(page.IsReady());
  EXPECT_FALSE(page.GetCheck(IDC_PAD_CHECK_BEEP));
  EXPECT_TRUE(page.GetText(IDC_MOTOR_EDIT_PROJONDELAYM1).isEmpty());
  QTest::mouseClick(page.ControlAs<QAbstractButton>(IDC_PAD_CHECK_BEEP), Qt::LeftButton);
  QTest::keyClicks(page.EditControl(IDC_MOTOR_EDIT_PROJONDELAYM1), QStringLiteral("5"));
  QTest::keyClick(page.EditControl(IDC_MOTOR_EDIT_PROJOFFTIMEM1), Qt::Key_Up);
  EXPECT_TRUE(writes_.empty());
  EXPECT_FALSE(ControllerTook(1, 700ms));
  EXPECT_EQ(proxy_.Image()[p::kScreenOnDelay], 0);
}

}  // namespace

// Every control of the page against the controller's memory: each timing lands on its own
// address and each box on its own bit, and nothing else changes, so a swapped pair fails.
TEST_F(BasicPageTest, EveryTimingAndEveryBoxReachesItsOwnPlaceInTheController) {
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  memory[p::kPadOptions] = 0x00;
  memory[p::kPowerMacro] = 0x00;
  memory[p::kMotorAction] = 0x0F;  // every delay edit usable
  for (int offset = p::kScreenOffDelay; offset <= p::kElevationOnRunTime; ++offset)
    memory[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(offset);
  ConnectSerial(memory);
  CTabPageDEF& page = *form_->BasicPage();
  ShowPage(&page);

  const struct {
    int edit;
    int offset;
  } timings[] = {
      {IDC_MOTOR_EDIT_PROJONDELAYM1, p::kScreenOnDelay},      {IDC_MOTOR_EDIT_PROJONTIMEM1, p::kScreenOnRunTime},
      {IDC_MOTOR_EDIT_PROJOFFDELAYM1, p::kScreenOffDelay},    {IDC_MOTOR_EDIT_PROJOFFTIMEM1, p::kScreenOffRunTime},
      {IDC_MOTOR_EDIT_PROJONDELAYM2, p::kElevationOnDelay},   {IDC_MOTOR_EDIT_PROJONTIMEM2, p::kElevationOnRunTime},
      {IDC_MOTOR_EDIT_PROJOFFDELAYM2, p::kElevationOffDelay}, {IDC_MOTOR_EDIT_PROJOFFTIMEM2, p::kElevationOffRunTime},
  };
  const struct {
    int box;
    int offset;
    std::uint8_t bit;
  } boxes[] = {
      {IDC_PAD_CHECK_BEEP, p::kPadOptions, p::kPadBeep},
      {IDC_PWRMACRO_CHECK_PONPD, p::kPowerMacro, p::kMacroStartPd},
      {IDC_PWRMACRO_CHECK_PONPROJ, p::kPowerMacro, p::kMacroStartProjector},
      {IDC_PWRMACRO_CHECK_POFFPD, p::kPowerMacro, p::kMacroEndPd},
      {IDC_PWRMACRO_CHECK_POFFPROJ, p::kPowerMacro, p::kMacroEndProjector},
      {IDC_PWRMACRO_CHECK_PCPD, p::kPowerMacro, p::kMacroPdTrigger},
      {IDC_MOTOR_CHECK_PROJONM1, p::kMotorAction, p::kMotorScreenDown},
      {IDC_MOTOR_CHECK_PROJOFFM1, p::kMotorAction, p::kMotorScreenUp},
      {IDC_MOTOR_CHECK_PROJONM2, p::kMotorAction, p::kMotorElevationDown},
      {IDC_MOTOR_CHECK_PROJOFFM2, p::kMotorAction, p::kMotorElevationUp},
  };

  sim::Bytes expected = memory;
  int written = 0;
  const auto controller_holds = [&](const char* what, int id) {
    ++written;
    ASSERT_TRUE(WaitUntil([&] { return ControllerWrites() >= written && Memory() == expected; }, 3s))
        << what << " " << id;
  };
  int value = 100;
  for (const auto& t : timings) {
    ++value;
    TypeInto(page.EditControl(t.edit), QString::number(value));  // three keys: 1, 10, value
    written += 2;
    expected[static_cast<std::size_t>(t.offset)] = static_cast<std::uint8_t>(value);
    controller_holds("timing", t.edit);
  }
  for (const auto& b : boxes) {
    Click(page, b.box);
    expected[static_cast<std::size_t>(b.offset)] ^= b.bit;
    controller_holds("box", b.box);
    EXPECT_EQ(page.GetCheck(b.box), (expected[static_cast<std::size_t>(b.offset)] & b.bit) != 0) << b.box;
  }
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), proxy_.Image()));
}
