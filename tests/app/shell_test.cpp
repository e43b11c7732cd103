// The frame window, the application's folders and the --save-tabs building blocks.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/CMainApp.h"
#include "app/CMainForm.h"
#include "app/CMainFrm.h"
#include "app/save_tabs_options.h"
#include "app/tab_snapshots.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"
#include "support/window_fixture.h"

namespace {

using testing_support::WaitUntil;

// Adds nothing to the window fixture; it gives these tests a document, a proxy and a temporary
// home under a name of their own.
class ShellTest : public testing_support::WindowFixture<> {};

TEST_F(ShellTest, FrameIsAFixedSizeTitledWindowWithoutMaximize) {
  CMainFrm frame(ORVANE_MODULE_DIR, document_);
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("ORVANE CONTROLLER"));
  EXPECT_FALSE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(frame.windowFlags() & Qt::WindowMinimizeButtonHint);
  // Equal minimum and maximum sizes are what keep the user from resizing the frame.
  EXPECT_EQ(frame.minimumSize(), frame.maximumSize());
  EXPECT_EQ(frame.size(), frame.Form()->size());
}

// Checks both sides of the snapping distance: 10 pixels from the left edge the frame jumps to it,
// at 40 it stays where it was put. The top offset of 100 keeps the upper edge out of play.
TEST_F(ShellTest, MovingTheFrameNearAnEdgeSnapsItThere) {
  CMainFrm frame(ORVANE_MODULE_DIR, document_);
  frame.show();
  ASSERT_TRUE(WaitUntil([&] { return frame.isVisible(); }));
  const QRect area = frame.screen()->availableGeometry();
  frame.move(area.left() + 10, area.top() + 100);
  // The snap may follow the move in a later event, so the position is polled for up to two
  // seconds.
  EXPECT_TRUE(WaitUntil([&] { return frame.frameGeometry().left() == area.left(); }, std::chrono::seconds(2)))
      << frame.frameGeometry().left();
  frame.move(area.left() + 40, area.top() + 100);
  // Lets pending events run first, to give an unwanted snap the chance to show itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.frameGeometry().left(), area.left() + 40);
}

TEST_F(ShellTest, ApplicationKeepsItsDataInTheOneOrvaneDataFolderAndMakesNothingAtStart) {
  CMainApp app;
  ASSERT_TRUE(app.InitInstance());
  // The folder is named, with its closing slash, but not created: the data directory is still
  // empty in the next check.
  EXPECT_EQ(QString::fromStdString(app.BaseDataFolder().string()), home_.filePath("data") + QStringLiteral("/orvane/"));
  // No folder of the executable's own name, no temp/: a clean home stays clean.
  EXPECT_TRUE(QDir(home_.filePath("data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  EXPECT_EQ(QString::fromStdString(app.ModuleFolder().string()), QCoreApplication::applicationDirPath());
  ASSERT_NE(app.MainFrame(), nullptr);
}

TEST(SaveTabsOptions, ArgumentsGiveTheFolderAndTheTimeLimit) {
  struct Case {
    std::vector<std::string> args;
    bool asked;
    std::string folder;
    int timeout;
    bool error;
  };
  // The first argument is the program name. Values may follow a blank or an equals sign, the two
  // options may come in either order, and the limit is 20 seconds if not given. A missing value, 0
  // or "5s" gives an error and no options at all.
  const Case cases[] = {
      {{"u"}, false, "", 0, false},
      {{"u", "ip=h", "/debug"}, false, "", 0, false},
      {{"u", "--save-tabs", "shots"}, true, "shots", 20, false},
      {{"u", "--save-tabs=shots", "--save-tabs-timeout=5"}, true, "shots", 5, false},
      {{"u", "--save-tabs-timeout", "7", "--save-tabs", "/tmp/x"}, true, "/tmp/x", 7, false},
      {{"u", "--save-tabs"}, false, "", 0, true},
      {{"u", "--save-tabs", "shots", "--save-tabs-timeout", "0"}, false, "", 0, true},
      {{"u", "--save-tabs", "shots", "--save-tabs-timeout", "5s"}, false, "", 0, true},
      {{"u", "--save-tabs", "shots", "--save-tabs-timeout"}, false, "", 0, true},
  };
  for (const Case& c : cases) {
    const app::SaveTabsRequest got = app::ParseSaveTabsOptions(c.args);
    const std::string what = c.args.size() > 1 ? c.args[1] + " ..." : "(none)";
    EXPECT_EQ(!got.error.empty(), c.error) << what << ": " << got.error;
    // Fatal on a mismatch, because the options are dereferenced below.
    ASSERT_EQ(got.options.has_value(), c.asked) << what;
    if (c.asked) {
      EXPECT_EQ(got.options->folder, c.folder) << what;
      EXPECT_EQ(got.options->timeout_seconds, c.timeout) << what;
    }
  }
}

// What the run command relies on: connected through "ip=", every visible tab saved.
TEST_F(ShellTest, ConnectedWindowIsSavedOnePicturePerVisibleTab) {
  sim::Simulator controller;
  // Port 0 lets the system pick a free port; the one chosen is returned and passed on in "ip=".
  const std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
  // The arguments are in place before the frame is built, so the window connects without a click
  // on the button.
  SetArgs({"ip=127.0.0.1:" + std::to_string(port)});
  CMainFrm frame(ORVANE_MODULE_DIR, document_);
  frame.show();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  // Neither "shots" nor "new" is made by the test, so saving has to create the nested folder
  // itself.
  const QString folder = home_.filePath("shots/new");
  QString error;
  const QStringList files = app::SaveTabPictures(frame, folder, &error);
  ASSERT_EQ(files.size(), 5) << error.toStdString();  // the projector tab with each sub-page
  EXPECT_TRUE(files.filter(QStringLiteral("ext485")).isEmpty());
  EXPECT_EQ(files.filter(QStringLiteral("tab1-projector-pjlink.png")).size(), 1);
  for (const QString& file : files) {
    const QImage image(file);
    // An image that failed to load has size 0 by 0, so this also proves that each file can be
    // read.
    EXPECT_EQ(image.size(), frame.size()) << file.toStdString();
  }
  // Taking the pictures walks through the tabs; afterwards the basic tab must be the current one.
  EXPECT_EQ(frame.Form()->Tabs()->currentIndex(), CMainForm::kTabBasic);
}

}  // namespace
