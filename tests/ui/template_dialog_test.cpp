// The dialog base: controls built from a template, placed by dialog units, and the user's
// actions arriving at OnCommand as (id, notification).
#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "support/qt_wait.h"
#include "ui/combo_box.h"
#include "ui/ip_address_edit.h"
#include "ui/template_dialog.h"
#include "ui/up_down.h"

namespace {

using namespace ui;
using Command = std::pair<int, int>;
using Commands = std::vector<Command>;

const ControlTemplate kControls[] = {
    {-1, ControlKind::kStaticText, "레이블", 6, 6, 100, 8, kNoStyle},
    {100, ControlKind::kCheckBox, "체크", 6, 18, 60, 10, kNoStyle},
    {101, ControlKind::kEdit, "", 6, 32, 40, 12, kDigitsOnly | kTabStop},
    {102, ControlKind::kUpDown, "", 0, 0, 11, 12, kAlignRight | kSetBuddyInt | kArrowKeys},
    {103, ControlKind::kDropDownList, "", 6, 48, 60, 60, kSort | kTabStop, "", 0, 0, "C\nA\nB"},
    {104, ControlKind::kRadioButton, "r1", 80, 18, 40, 10, kGroupStart},
    {105, ControlKind::kRadioButton, "r2", 80, 30, 40, 10, kNoStyle},
    {106, ControlKind::kRadioButton, "r3", 130, 18, 40, 10, kGroupStart},
    {107, ControlKind::kRadioButton, "r4", 130, 30, 40, 10, kNoStyle},
    {108, ControlKind::kIpAddress, "", 80, 48, 100, 12, kNoStyle},
    {109, ControlKind::kPushButton, "확인", 130, 66, 50, 14, kTabStop},
    {110, ControlKind::kEdit, "", 6, 66, 40, 12, kHidden},
    {111, ControlKind::kComboBox, "", 80, 84, 60, 60, kNoStyle},
};
const DialogTemplate kDialog{9001, 200, 110, "나눔고딕코딩", 9, kControls};

class RecordingDialog : public TemplateDialog {
 public:
  explicit RecordingDialog(const DialogTemplate& dialog) : TemplateDialog(dialog) {}
  Commands commands;
  std::vector<int> timers;
  // Set to make EN_UPDATE of edit 101 set the up-down's position from the text, as a page does.
  bool follow_edit = false;

 protected:
  void OnCommand(int id, Notification code) override {
    commands.emplace_back(id, code);
    if (follow_edit && id == 101 && code == EN_UPDATE) UpDownControl(102)->SetPos(GetText(101).toInt());
  }
  void OnTimer(int id) override { timers.push_back(id); }
};

class TemplateDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Start from a control that reports nothing when it loses the focus.
    Focus(dialog.Control(100));
  }
  // Focus needs the window active; wait for it to land.
  void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return widget->hasFocus(); }));
    dialog.commands.clear();
  }
  Commands Take() { return std::exchange(dialog.commands, {}); }

  RecordingDialog dialog{kDialog};
};

TEST_F(TemplateDialogTest, UserActionsArriveAsIdAndNotification) {
  QTest::mouseClick(dialog.Control(100), Qt::LeftButton);
  EXPECT_EQ(Take(), (Commands{{100, BN_CLICKED}}));
  EXPECT_TRUE(dialog.GetCheck(100));

  auto* edit = dialog.ControlAs<QLineEdit>(101);
  Focus(edit);
  QTest::keyClicks(edit, "1x2");  // the letter is refused: digits only
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(Take(), (Commands{{101, EN_UPDATE}, {101, EN_UPDATE}}));

  QTest::keyClick(edit, Qt::Key_Tab);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !edit->hasFocus(); }));
  EXPECT_EQ(Take(), (Commands{{101, EN_KILLFOCUS}}));

  auto* list = dialog.Combo(103);
  Focus(list);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(Take(), (Commands{{103, CBN_SELCHANGE}}));
  EXPECT_EQ(list->GetCurSel(), 0);

  Focus(edit);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(Take(), (Commands{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));

  // Enter on a focused push button clicks that button, as in a Windows dialog.
  Focus(dialog.Control(109));
  QTest::keyClick(dialog.Control(109), Qt::Key_Enter);
  EXPECT_EQ(Take(), (Commands{{109, BN_CLICKED}}));
}

TEST_F(TemplateDialogTest, ProgramChangesNotifyOnlyWhereWindowsDoes) {
  dialog.SetText(101, "7");   // an edit tells its text change whoever made it
  dialog.SetCheck(100, true);
  dialog.Combo(103)->SetCurSel(2);
  dialog.SetText(111, "host");
  EXPECT_EQ(Take(), (Commands{{101, EN_UPDATE}}));
}

TEST_F(TemplateDialogTest, RadioGroupsAreSeparateAndMayBeCleared) {
  QTest::mouseClick(dialog.Control(105), Qt::LeftButton);
  QTest::mouseClick(dialog.Control(106), Qt::LeftButton);
  EXPECT_EQ(Take(), (Commands{{105, BN_CLICKED}, {106, BN_CLICKED}}));
  EXPECT_TRUE(dialog.GetCheck(105));
  EXPECT_TRUE(dialog.GetCheck(106));

  dialog.CheckRadioButton(104, 105, 104);
  EXPECT_TRUE(dialog.GetCheck(104));
  EXPECT_FALSE(dialog.GetCheck(105));
  dialog.SetCheck(104, false);
  EXPECT_FALSE(dialog.GetCheck(104));
  EXPECT_FALSE(dialog.GetCheck(105));
}

TEST_F(TemplateDialogTest, ControlsSitOnTheirDialogUnitRectangles) {
  const DialogBaseUnits units = dialog.BaseUnits();
  ASSERT_GT(units.width, 3);
  ASSERT_GT(units.height, 8);
  EXPECT_EQ(dialog.size(), ui::DialogRectToPixels(units, 0, 0, 200, 110).size());
  EXPECT_EQ(dialog.Control(100)->geometry(), ui::DialogRectToPixels(units, 6, 18, 60, 10));
  EXPECT_EQ(dialog.Control(108)->geometry(), ui::DialogRectToPixels(units, 80, 48, 100, 12));
  // A drop-down's template height is its opened list; closed it is one line high.
  const QRect list = dialog.Control(103)->geometry();
  EXPECT_EQ(list.topLeft(), ui::DialogRectToPixels(units, 6, 48, 60, 60).topLeft());
  EXPECT_LT(list.height(), ui::DialogRectToPixels(units, 6, 48, 60, 60).height() / 2);
  // The right-aligned up-down takes the right end of its buddy, whatever its own position.
  const QRect buddy_before = ui::DialogRectToPixels(units, 6, 32, 40, 12);
  const QRect up_down = dialog.Control(102)->geometry();
  const QRect buddy = dialog.Control(101)->geometry();
  EXPECT_EQ(up_down.right(), buddy_before.right());
  EXPECT_EQ(up_down.width(), ui::DialogRectToPixels(units, 0, 0, 11, 12).width());
  EXPECT_EQ(up_down.top(), buddy_before.top());
  EXPECT_EQ(buddy.right() + 1, up_down.left());
  EXPECT_EQ(dialog.UpDownControl(102)->GetBuddy(), dialog.Control(101));
}

TEST_F(TemplateDialogTest, AccessByIdCoversTextsStatesAndUnknownIds) {
  EXPECT_FALSE(dialog.IsShown(110));
  dialog.Show(110, true);
  EXPECT_TRUE(dialog.IsShown(110));
  EXPECT_TRUE(dialog.Control(110)->isVisible());
  dialog.Enable(109, false);
  EXPECT_FALSE(dialog.IsEnabled(109));

  dialog.SetText(109, "적용");
  EXPECT_EQ(dialog.GetText(109), "적용");
  EXPECT_EQ(dialog.Combo(103)->GetLBText(0), "A");  // the template's entries, sorted
  EXPECT_EQ(dialog.Combo(103)->GetCurSel(), -1);
  dialog.SetText(103, "b");  // a drop-down list selects the entry with that text
  EXPECT_EQ(dialog.Combo(103)->GetCurSel(), 1);
  EXPECT_EQ(dialog.GetText(103), "B");
  dialog.SetText(108, "10.0.0.1");
  EXPECT_EQ(dialog.IpAddress(108)->GetAddress(), 0x0A000001u);

  dialog.SetTextColor(100, QColor(0, 49, 150));
  EXPECT_EQ(dialog.Control(100)->palette().color(QPalette::WindowText), QColor(0, 49, 150));
  EXPECT_FALSE(dialog.Control(100)->autoFillBackground());

  EXPECT_EQ(dialog.Control(4242), nullptr);
  dialog.SetText(4242, "x");
  EXPECT_EQ(dialog.GetText(4242), "");
  EXPECT_FALSE(dialog.GetCheck(101));
}

TEST_F(TemplateDialogTest, UpDownAndBuddyFollowEachOtherWithoutLooping) {
  dialog.UpDownControl(102)->SetRange(0, 240);
  dialog.follow_edit = true;
  auto* edit = dialog.ControlAs<QLineEdit>(101);
  Focus(edit);
  QTest::keyClicks(edit, "999");
  // 9, 99 fit; 999 is cut to 240, whose text change notifies once more and stops there.
  EXPECT_EQ(edit->text(), "240");
  EXPECT_EQ(dialog.UpDownControl(102)->GetPos(), 240);
  EXPECT_EQ(Take().size(), 4u);

  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(edit->text(), "239");
}

TEST_F(TemplateDialogTest, TimersRepeatByIdUntilKilled) {
  dialog.SetTimer(7, 5);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return dialog.timers.size() >= 2; }));
  dialog.KillTimer(7);
  EXPECT_FALSE(dialog.HasTimer(7));
  const auto sevens = [&] { return std::count(dialog.timers.begin(), dialog.timers.end(), 7); };
  const auto fired = sevens();
  // A second timer running several periods shows the first one stays quiet.
  dialog.SetTimer(8, 5);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return std::count(dialog.timers.begin(), dialog.timers.end(), 8) >= 3; }));
  dialog.KillTimer(8);
  EXPECT_EQ(sevens(), fired);
}

}  // namespace

namespace {

// Destroying a shown dialog moves the focus out of its controls after the page is gone.
TEST(TemplateDialogLifetime, DestroyingWithAFocusedControlSendsNothing) {
  for (const int focused : {101, 108}) {
    auto dialog = std::make_unique<RecordingDialog>(kDialog);
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->Control(focused)->setFocus();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return dialog->Control(focused)->hasFocus(); }));
    dialog.reset();
  }
}

}  // namespace
