// orvane-utility: the controller's configuration utility.
//   orvane-utility [ip=HOST[:PORT]] [/debug] [--save-tabs DIR [--save-tabs-timeout SECONDS]] [FILE.json]
//   orvane-utility --help | --version
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainApp.h"
#include "app/CMainForm.h"
#include "app/CMainFrm.h"
#include "app/command_line.h"
#include "app/tab_snapshots.h"
#include "platform/options.h"

int main(int argc, char** argv) {
  // Before Qt takes its own arguments out of argv.
  platform::SetCommandLine(argc, argv);
  const std::vector<std::string> args(argv, argv + argc);
  // Answered before Qt starts: these need no window and no display.
  const app::StartRequest request = app::ParseCommandLine(args);
  switch (request.action) {
    case app::StartRequest::Action::kHelp:
      std::fputs(app::UsageText().c_str(), stdout);
      return 0;
    case app::StartRequest::Action::kVersion:
      std::printf("orvane-utility %s\n", CMainForm::kProgramVersion);
      return 0;
    case app::StartRequest::Action::kUsageError:
      std::fprintf(stderr, "orvane-utility: %s\n\n%s", request.error.c_str(), app::UsageText().c_str());
      return 2;
    case app::StartRequest::Action::kRun:
      break;
  }

  QApplication qt(argc, argv);
  CMainApp app;
  if (!app.InitInstance()) return 1;
  std::unique_ptr<app::TabSnapshots> snapshots;
  if (request.save_tabs) snapshots = std::make_unique<app::TabSnapshots>(*app.MainFrame(), *request.save_tabs);
  // With ORVANE_MILESTONES set, the moments that start-up measurements need are printed.
  const bool milestones = std::getenv("ORVANE_MILESTONES") != nullptr;
  if (milestones) {
    QObject::connect(app.MainFrame()->Form(), &CMainForm::Connected, [] {
      std::printf("connected\n");
      std::fflush(stdout);
    });
  }
  // A file that can't be used is told in a box; the window then starts empty.
  if (!request.configuration_file.empty())
    app.MainFrame()->Form()->OpenConfigurationFile(QString::fromLocal8Bit(request.configuration_file.c_str()));
  app.MainFrame()->show();
  if (milestones) {
    // The first pass of the event loop comes after the window has been shown and laid out.
    QTimer::singleShot(0, [] {
      std::printf("shown\n");
      std::fflush(stdout);
    });
  }
  return qt.exec();
}
