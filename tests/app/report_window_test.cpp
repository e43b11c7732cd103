// "Report..." in the window: Ctrl+P on an open configuration file asks where, proposing
// "<unique index>-<date>.pdf", and writes the same report as the tool (read back with pdftotext).
#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QTest>
#include <array>
#include <cstdio>

#include "app/CMainForm.h"
#include "config/configuration_file.h"
#include "config/setting_values.h"
#include "document/CMainDoc.h"
#include "sim/simulator.h"
#include "support/window_fixture.h"
#include "ui/file_dialog.h"

namespace {

const std::filesystem::path kModuleDir = ORVANE_MODULE_DIR;

// Runs pdftotext through a pipe, with "-" sending the text to standard output. If the tool cannot
// read the file the result is an empty string, and the searches in the test then fail.
std::string PdfText(const QString& path) {
  std::string out;
  if (FILE* pipe = ::popen(("pdftotext -enc UTF-8 '" + path.toStdString() + "' -").c_str(), "r")) {
    // A line longer than the buffer arrives in several pieces, which are appended in order.
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    ::pclose(pipe);
  }
  return out;
}

class ReportWindowTest : public testing_support::WindowFixture<> {
 protected:
  // The window is shown and active before a test sends keys, because a shortcut is matched against
  // the active window. A failed wait here skips the test body.
  void SetUp() override {
    WindowFixture::SetUp();
    MakeForm(kModuleDir);
    form_->ApplyLanguage(QStringLiteral("English"));
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  // The handler refers to local variables of the test, so it is removed before anything else is
  // torn down.
  void TearDown() override {
    ui::SetFileDialogHandler({});
    WindowFixture::TearDown();
  }
};

TEST_F(ReportWindowTest, CtrlPWritesTheReportOfTheOpenFileUnderItsProposedName) {
  const sim::Bytes bytes = sim::Simulator::FactoryMemory();
  config::Image image{};
  std::copy(bytes.begin(), bytes.end(), image.begin());
  ASSERT_TRUE(config::SetByName("web.index", image, "ROOM-7", nullptr));
  config::Configuration file;
  file.firmware = "2.1.20.24";
  file.image = image;
  // Fills the settings list from the same image, so both parts of the file agree, including the
  // changed index.
  for (const config::Setting& s : config::AllSettings()) file.settings.push_back({&s, config::ValueText(s, image)});
  const QString path = home_.filePath(QStringLiteral("room.json"));
  ASSERT_TRUE(config::WriteConfigurationFile(path, file).ok());
  ASSERT_TRUE(form_->OpenConfigurationFile(path));

  // Offered on the form's context menu too, in the window's language.
  bool offered = false;
  for (const QAction* action : form_->actions()) offered = offered || action->text() == QStringLiteral("Report...");
  EXPECT_TRUE(offered);

  std::vector<ui::FileDialogRequest> asked;
  // A name different from the proposed one: the report has to go where the dialog's answer says.
  const QString pdf = home_.filePath(QStringLiteral("chosen.pdf"));
  ui::SetFileDialogHandler([&](const ui::FileDialogRequest& request) {
    asked.push_back(request);
    return pdf;
  });
  QTest::keyClick(form_.get(), Qt::Key_P, Qt::ControlModifier);
  // Stops here if no dialog was requested, since asked[0] is read next.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].initial_name, "ROOM-7-" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".pdf");
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Commissioning report"), std::string::npos) << text;
  EXPECT_NE(text.find("ROOM-7"), std::string::npos);
  EXPECT_NE(text.find("V2.1.2024"), std::string::npos) << "the file's firmware in the update page's form";
  EXPECT_NE(text.find("configuration file " + path.toStdString()), std::string::npos);
}

}  // namespace
