// orvane-utility: the controller's configuration utility.
//   orvane-utility [ip=HOST[:PORT]] [/debug] [--save-tabs DIR [--save-tabs-timeout SECONDS]]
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
#include "app/save_tabs_options.h"
#include "app/tab_snapshots.h"
#include "platform/options.h"

int main(int argc, char** argv) {
  // Before Qt takes its own arguments out of argv.
  platform::SetCommandLine(argc, argv);
  const std::vector<std::string> args(argv, argv + argc);
  const app::SaveTabsRequest save_tabs = app::ParseSaveTabsOptions(args);
  if (!save_tabs.error.empty()) {
    std::fprintf(stderr, "orvane-utility: %s\n", save_tabs.error.c_str());
    return 2;
  }

  QApplication qt(argc, argv);
  CMainApp app;
  if (!app.InitInstance()) return 1;
  std::unique_ptr<app::TabSnapshots> snapshots;
  if (save_tabs.options) snapshots = std::make_unique<app::TabSnapshots>(*app.MainFrame(), *save_tabs.options);
  // With ORVANE_MILESTONES set, the moments that start-up measurements need are printed.
  const bool milestones = std::getenv("ORVANE_MILESTONES") != nullptr;
  if (milestones) {
    QObject::connect(app.MainFrame()->Form(), &CMainForm::Connected, [] {
      std::printf("connected\n");
      std::fflush(stdout);
    });
  }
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
