// The control widgets on their own: up-down with its buddy, the IPv4 field, lists with item
// data, edit styles.
#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "support/qt_wait.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/ip_address_edit.h"
#include "ui/notifications.h"
#include "ui/up_down.h"

namespace {

using namespace ui;

// A shown, active window holding the widgets under test, so that typing reaches them.
class ShownWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(300, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return widget->hasFocus(); }));
  }
  // Types each character into whatever has the focus then, as a user does.
  static void TypeIntoFocus(const QString& text) {
    for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  QWidget window;
};

using UpDownTest = ShownWindow;

TEST_F(UpDownTest, PositionIsClampedAndWrittenToTheBuddy) {
  QLineEdit buddy(&window);
  UpDown up_down(&window);
  up_down.SetBuddy(&buddy);
  up_down.SetBuddyInt(true);
  up_down.SetRange(1, 65535);
  struct Case { int set; int pos; const char* text; };
  for (const Case c : {Case{70000, 65535, "65535"}, Case{0, 1, "1"}, Case{1234, 1234, "1234"}}) {
    up_down.SetPos(c.set);
    EXPECT_EQ(up_down.GetPos(), c.pos) << c.set;
    EXPECT_EQ(buddy.text(), c.text) << c.set;  // no thousands separator
  }
  EXPECT_EQ(up_down.SetPos(5), 1234);  // returns the previous position
}

TEST_F(UpDownTest, ArrowKeysStepFromWhatWasTypedAndStopAtTheEnds) {
  QLineEdit buddy(&window);
  UpDown up_down(&window);
  up_down.SetBuddy(&buddy);
  up_down.SetBuddyInt(true);
  up_down.SetArrowKeys(true);
  up_down.SetRange(0, 240);
  QSignalSpy moved(&up_down, &UpDown::PositionChanged);
  buddy.show();
  Focus(&buddy);
  QTest::keyClicks(&buddy, "50");
  QTest::keyClick(&buddy, Qt::Key_Up);
  EXPECT_EQ(buddy.text(), "51");
  EXPECT_EQ(up_down.GetPos(), 51);

  up_down.SetPos(0);
  QTest::keyClick(&buddy, Qt::Key_Down);
  EXPECT_EQ(up_down.GetPos(), 0);
  EXPECT_EQ(moved.count(), 1);  // only the step that moved

  // Without arrow keys the buddy keeps its keys.
  up_down.SetArrowKeys(false);
  QTest::keyClick(&buddy, Qt::Key_Up);
  EXPECT_EQ(up_down.GetPos(), 0);
}

TEST_F(UpDownTest, ArrowButtonClickStepsAndDisabledDoesNot) {
  QLineEdit buddy(&window);
  UpDown up_down(&window);
  up_down.SetBuddy(&buddy);
  up_down.SetBuddyInt(true);
  up_down.SetRange(0, 10);
  up_down.setGeometry(0, 0, 16, 24);
  up_down.show();
  QTest::mouseClick(up_down.childAt(8, 4), Qt::LeftButton);
  EXPECT_EQ(up_down.GetPos(), 1);
  EXPECT_EQ(buddy.text(), "1");
  up_down.setEnabled(false);
  QTest::mouseClick(up_down.childAt(8, 4), Qt::LeftButton);
  EXPECT_EQ(up_down.GetPos(), 1);
}

using IpAddressTest = ShownWindow;

TEST_F(IpAddressTest, BlankStateAndReading) {
  IpAddressEdit address(&window);
  address.setGeometry(0, 0, 160, 24);
  address.show();
  EXPECT_TRUE(address.IsBlank());
  EXPECT_EQ(address.GetAddress(), 0u);

  address.SetAddress(192, 168, 0, 1);
  EXPECT_FALSE(address.IsBlank());
  EXPECT_EQ(address.GetAddress(), 0xC0A80001u);
  EXPECT_EQ(address.Text(), "192.168.0.1");
  address.SetAddress(0u);
  EXPECT_FALSE(address.IsBlank());  // 0.0.0.0 is an address, not a blank field
  address.ClearAddress();
  EXPECT_TRUE(address.IsBlank());

  // One typed field: the blank ones read as 0.
  Focus(&address);
  TypeIntoFocus("10");
  EXPECT_EQ(address.NonBlankFields(), 1);
  EXPECT_EQ(address.GetAddressBytes(), (std::array<std::uint8_t, 4>{10, 0, 0, 0}));
}

TEST_F(IpAddressTest, TypingMovesBetweenFieldsAndCutsAt255) {
  IpAddressEdit address(&window);
  address.setGeometry(0, 0, 160, 24);
  address.show();
  QSignalSpy left(&address, &IpAddressEdit::FocusLeft);
  Focus(&address);
  // Three digits or a dot move on; 300 becomes 255 when its field is left.
  TypeIntoFocus("3001.2.3");
  EXPECT_EQ(address.Text(), "255.1.2.3");
  EXPECT_EQ(left.count(), 0);  // moving between its own fields is not leaving
  QLineEdit other(&window);
  other.show();
  Focus(&other);
  EXPECT_EQ(left.count(), 1);
}

TEST(ComboBoxTest, SortedEntriesKeepTheirItemDataAndNothingIsSelected) {
  ComboBox list(false);
  list.SetSorted(true);
  for (const char* name : {"Korean", "english", "Deutsch"}) list.SetItemData(list.AddString(name), name[0]);
  EXPECT_EQ(list.GetCurSel(), -1);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetLBText(0), "Deutsch");
  EXPECT_EQ(list.GetLBText(1), "english");
  EXPECT_EQ(list.GetItemData(1), 'e');
  EXPECT_EQ(list.GetItemData(2), 'K');
  EXPECT_EQ(list.GetItemData(3), CB_ERR);
  EXPECT_EQ(list.FindStringExact(-1, "KOREAN"), 2);
  EXPECT_EQ(list.FindString(-1, "eng"), 1);
  EXPECT_EQ(list.FindStringExact(-1, "Kor"), CB_ERR);

  EXPECT_EQ(list.SetCurSel(1), 1);
  EXPECT_EQ(list.SelectItemData('x'), CB_ERR);  // no such data: selection stays
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_EQ(list.SelectItemData('D'), 0);
  // Inserting before the selection keeps the same entry selected.
  list.InsertString(0, "Aaa");
  EXPECT_EQ(list.GetLBText(list.GetCurSel()), "Deutsch");
  EXPECT_EQ(list.SetCurSel(9), CB_ERR);
  EXPECT_EQ(list.GetCurSel(), -1);
}

TEST(ComboBoxTest, EditableBoxKeepsItsTextWhenEntriesAreAdded) {
  ComboBox box(true);
  box.setEditText("10.0.0.5");
  box.AddString("SERIAL");
  EXPECT_EQ(box.currentText(), "10.0.0.5");
  EXPECT_EQ(box.GetCurSel(), -1);
  box.SetCurSel(0);
  EXPECT_EQ(box.currentText(), "SERIAL");
  EXPECT_EQ(box.DeleteString(0), 0);
  EXPECT_EQ(box.DeleteString(0), CB_ERR);
}

using EditTest = ShownWindow;

TEST_F(EditTest, StylesApplyToTypingOnly) {
  Edit mac(&window);
  mac.SetUpperCase(true);
  mac.SetLimitText(2);
  mac.show();
  Focus(&mac);
  QTest::keyClicks(&mac, "a1f");
  EXPECT_EQ(mac.text(), "A1");

  Edit port(&window);
  port.SetDigitsOnly(true);
  port.show();
  Focus(&port);
  QTest::keyClicks(&port, "8-0a");
  EXPECT_EQ(port.text(), "80");
  port.setText("abc");  // the program may set any text, as on Windows
  EXPECT_EQ(port.text(), "abc");

  Edit path(&window);
  path.SetReadOnly(true);
  path.show();
  Focus(&path);
  QTest::keyClicks(&path, "x");
  EXPECT_EQ(path.text(), "");
}

}  // namespace
