// The window's controller finder against simulated controllers on loopback addresses.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "app/controller_finder.h"
#include "platform/language_home.h"
#include "platform/language_texts.h"
#include "protocol/settings_image.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"

namespace {

using testing_support::WaitUntil;
namespace p = protocol;

// Addresses of their own, so these tests never meet another test's simulators.
// One network per language: the two run side by side under ctest -j.
std::string Address(int host) {
  // gtest gives the parameter in printed form, which for a const char* holds the pointer as well
  // as the quoted text, hence find() and not a comparison. There is a parameter only while a
  // TEST_P runs, so Address() must not be called from anywhere else.
  const std::string language = ::testing::UnitTest::GetInstance()->current_test_info()->value_param();
  return std::string(language.find("English") != std::string::npos ? "127.78.1." : "127.78.0.") +
         std::to_string(host);
}

// The name must fit in kProjectorNameSize bytes: the copy below has no limit of its own and would
// run on into the settings behind it.
std::unique_ptr<sim::Simulator> StartRoom(int host, const std::string& name, int connection_number = 3) {
  sim::Options options;
  options.connection_number = connection_number;
  auto room = std::make_unique<sim::Simulator>(options);
  sim::Bytes memory = room->Memory();
  // Cleared first, so a shorter name leaves no tail of the factory one.
  std::fill_n(memory.begin() + p::kProjectorName, p::kProjectorNameSize, 0);
  std::copy(name.begin(), name.end(), memory.begin() + p::kProjectorName);
  // Loaded before the address is opened, so even the first answer carries the new name.
  room->LoadMemory(memory);
  room->StartUdp(Address(host), 65535);
  return room;
}

// The parameter is the name of a language, and each test runs once for every name listed at the
// end of the file.
class ControllerFinderTest : public testing_support::WindowFixture<::testing::TestWithParam<const char*>> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    platform::CurrentLanguage().SetCurrentFile(platform::LanguageFile(ORVANE_MODULE_DIR, GetParam()));
  }
  void TearDown() override {
    // The current language is shared state outside the fixture, so the choice made in SetUp() is
    // taken back here.
    platform::CurrentLanguage().SetCurrentFile({});
    WindowFixture::TearDown();
  }

  // Gives an empty string for a blank cell, for a cell without an item and for a row that does not
  // exist. A check for emptiness therefore means something only once the row count is known.
  static QString Cell(const ControllerFinder& finder, int row, int column) {
    const QTableWidgetItem* item = finder.Table()->item(row, column);
    return item ? item->text() : QString();
  }
};

TEST_P(ControllerFinderTest, ListsControllersAsTheyAnswerAndConnectsToTheOneDoubleClicked) {
  // With connection number 12 this controller answers but cannot be connected to; the others keep
  // StartRoom's default of 3.
  auto busy = StartRoom(2, "Busy", 12);
  auto room = StartRoom(5, "Hall 5");
  sim::Simulator wired;
  const std::string pty = wired.StartPty();
  UseSerialPorts(pty);
  ControllerFinder finder;
  finder.show();
  // A /29 covers eight addresses, here .0 to .7, so the rooms at 2 and 5 both lie inside it.
  finder.NetworkEdit()->setText(QString::fromStdString(Address(0) + "/29"));
  const QString search_text = finder.SearchButton()->text();
  EXPECT_FALSE(search_text.isEmpty());
  QTest::mouseClick(finder.SearchButton(), Qt::LeftButton);
  EXPECT_TRUE(finder.IsScanning());
  EXPECT_NE(finder.SearchButton()->text(), search_text);  // it stops now
  ASSERT_TRUE(WaitUntil([&] { return !finder.IsScanning(); }));

  // The serial port first, then the network by address.
  ASSERT_EQ(finder.Table()->rowCount(), 3);
  EXPECT_EQ(Cell(finder, 0, ControllerFinder::kColumnAddress).toStdString(), pty);
  EXPECT_FALSE(Cell(finder, 0, ControllerFinder::kColumnMac).isEmpty());
  EXPECT_EQ(Cell(finder, 1, ControllerFinder::kColumnAddress).toStdString(), Address(2));
  // The room was named Busy, yet its name stays blank in the list; only its address and state are
  // told.
  EXPECT_TRUE(Cell(finder, 1, ControllerFinder::kColumnName).isEmpty());
  EXPECT_EQ(Cell(finder, 2, ControllerFinder::kColumnName), "Hall 5");
  EXPECT_FALSE(Cell(finder, 2, ControllerFinder::kColumnMac).isEmpty());
  EXPECT_NE(Cell(finder, 1, ControllerFinder::kColumnState), Cell(finder, 2, ControllerFinder::kColumnState));
  EXPECT_EQ(finder.Progress()->value(), finder.Progress()->maximum());
  EXPECT_FALSE(finder.StatusLabel()->text().isEmpty());
  EXPECT_EQ(room->GetStats().Count(sim::Request::kDisconnect), 1);  // no slot left taken

  // A busy controller cannot be reached: double-clicking it chooses nothing and says why.
  const QString done = finder.StatusLabel()->text();
  // The signal is emitted directly with row and column, which needs no pixel position. Row 1 is
  // the busy controller, row 2 is Hall 5.
  emit finder.Table()->cellDoubleClicked(1, 0);
  EXPECT_TRUE(finder.isVisible());
  EXPECT_NE(finder.StatusLabel()->text(), done);
  emit finder.Table()->cellDoubleClicked(2, 0);
  EXPECT_EQ(finder.result(), QDialog::Accepted);
  EXPECT_FALSE(finder.ChoseSerial());
  EXPECT_EQ(finder.ChosenHost().toStdString(), Address(5));
}

TEST_P(ControllerFinderTest, SaysWhyItCannotSearchAndWhenNothingAnswered) {
  ControllerFinder finder;
  finder.NetworkEdit()->setText("10.0.0.x");
  QTest::mouseClick(finder.SearchButton(), Qt::LeftButton);
  EXPECT_FALSE(finder.IsScanning());
  EXPECT_TRUE(finder.StatusLabel()->text().contains("10.0.0.x"));

  // Well formed, unlike the text before, but it spans 65536 addresses and is refused before a scan
  // starts.
  finder.NetworkEdit()->setText("10.0.0.0/16");
  QTest::mouseClick(finder.SearchButton(), Qt::LeftButton);
  EXPECT_FALSE(finder.IsScanning());
  EXPECT_TRUE(finder.StatusLabel()->text().contains("10.0.0.0/16"));

  // An address without a prefix length is searched alone. No simulator has been started at 8, so
  // the scan ends with an empty table.
  finder.NetworkEdit()->setText(QString::fromStdString(Address(8)));
  QTest::mouseClick(finder.SearchButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !finder.IsScanning(); }));
  EXPECT_EQ(finder.Table()->rowCount(), 0);
  const QString none = finder.StatusLabel()->text();
  EXPECT_FALSE(none.isEmpty());

  // Stopped at once, and a stopped scan adds nothing afterwards.
  auto room = StartRoom(9, "Late");
  finder.NetworkEdit()->setText(QString::fromStdString(Address(0) + "/24"));
  QTest::mouseClick(finder.SearchButton(), Qt::LeftButton);
  // The same button stops the scan that the first click started.
  QTest::mouseClick(finder.SearchButton(), Qt::LeftButton);
  EXPECT_FALSE(finder.IsScanning());
  // Measured at the moment of the stop: the check is that the count no longer grows, not that it
  // is 0.
  const int rows = finder.Table()->rowCount();
  QTest::qWait(50);
  EXPECT_EQ(finder.Table()->rowCount(), rows);
}

// Each name must have a language file. Address() tells only English from the rest, so a third
// language would share 127.78.0. with Korean and needs a network of its own there.
INSTANTIATE_TEST_SUITE_P(Languages, ControllerFinderTest, ::testing::Values("Korean", "English"));

}  // namespace
