// The extended-protocol page is a layout only: whatever the user does there stays on the
// page, and a language change touches its header alone.
#include "pages/CTabPageEXT485.h"

#include <QLabel>

#include "pages/page_fixture.h"
#include "res/ids_ext485_page.h"
#include "ui/combo_box.h"

namespace {

using namespace testing_support;

using Ext485PageTest = PageTest;

// Works on a page made on its own, outside the form, while the form stays connected, so a write
// from the page would still reach the live proxy and controller.
TEST_F(Ext485PageTest, RowsEnterAndEscapeChangeNothingInTheController) {
  ConnectSerial();
  const sim::Bytes before = Memory();
  CTabPageEXT485 page;
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

  // The first and last rows stand for the rest; a wrong row stride would show at 16.
  for (int row : {1, 16}) {
    const int base = Ext485RowBase(row);
    ui::ComboBox* keymap = page.Combo(base + kExt485KeyMap);
    ASSERT_EQ(keymap->GetCount(), 1);
    EXPECT_EQ(keymap->GetLBText(0), QStringLiteral("KEY MAP NONE"));
    EXPECT_EQ(keymap->GetCurSel(), -1);
    keymap->SetCurSel(0);
    // QComboBox emits activated() for a user's choice, not for a selection set by code, so it is
    // raised by hand.
    emit keymap->activated(0);
    TypeInto(page.EditControl(base + kExt485Text), QStringLiteral("KEY %1").arg(row));
    QTest::keyClick(page.EditControl(base + kExt485Text), Qt::Key_Return);
    QTest::keyClick(page.EditControl(base + kExt485Text), Qt::Key_Escape);
    Click(page, base + kExt485Button);
    EXPECT_EQ(page.GetText(base + kExt485Text), QStringLiteral("KEY %1").arg(row));
  }
  EXPECT_TRUE(page.isVisible());
  EXPECT_TRUE(writes_.empty());
  // Waits the full 300 ms with the event loop running, so a delayed block write is caught too;
  // writes_ holds just what the page write observer saw.
  EXPECT_FALSE(ControllerTook(1, 300ms));
  EXPECT_EQ(Memory(), before);
  // The proxy's image is compared as well: an edit stored there but not sent would leave the
  // controller's memory equal.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), proxy_.Image()));
}

TEST_F(Ext485PageTest, LanguageChangeSetsOnlyTheHeader) {
  CMainForm& form = MakeForm();
  CTabPageEXT485& page = *form.Ext485Page();
  EXPECT_EQ(page.GetText(IDC_PAGEEXT485_HEADER), FileText("Korean", "IDC_PAGEEXT485_HEADER"));
  // Texts are gathered in template order, so both lists compare position by position.
  QStringList others;
  for (const ui::ControlTemplate& control : page.Template().controls)
    if (control.id != IDC_PAGEEXT485_HEADER && control.id != -1) others << page.GetText(control.id);

  form.ApplyLanguage(QStringLiteral("English"));
  EXPECT_EQ(page.GetText(IDC_PAGEEXT485_HEADER), FileText("English", "IDC_PAGEEXT485_HEADER"));
  QStringList after;
  for (const ui::ControlTemplate& control : page.Template().controls)
    if (control.id != IDC_PAGEEXT485_HEADER && control.id != -1) after << page.GetText(control.id);
  EXPECT_EQ(after, others);
  // A fixed text, since two equal lists could both be empty or wrong.
  EXPECT_EQ(page.GetText(Ext485RowBase(16) + kExt485Label), QStringLiteral("#16 :"));
}

}  // namespace
