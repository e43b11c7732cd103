#pragma once
// Pictures of the main window with each visible tab selected, saved as PNG files.
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/save_tabs_options.h"

class CMainFrm;

namespace app {

// Grabs the window once per visible tab ("tab0-basic.png", ...) into `folder`, which is
// created when missing; the tab shown before is selected again afterwards. Returns the
// files written; on failure none, with `error` saying why.
QStringList SaveTabPictures(CMainFrm& frame, const QString& folder, QString* error);

// Waits for the first connection, saves the pictures, prints the folder and ends the
// event loop with 0; ends it with 1 (and a message on standard error) when saving fails
// or no connection came within the time limit.
class TabSnapshots : public QObject {
  Q_OBJECT
 public:
  TabSnapshots(CMainFrm& frame, SaveTabsOptions options, QObject* parent = nullptr);

 private:
  void OnConnected();
  void OnTimeout();

  CMainFrm& frame_;
  const SaveTabsOptions options_;
  bool done_ = false;
};

}  // namespace app
