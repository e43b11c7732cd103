#pragma once
// Automatic backups, made before anything that erases a controller's configuration
// (factory reset, firmware upload): $XDG_DATA_HOME/orvane/backups/<MAC>/<UTC time>.json,
// the newest kBackupsKept kept per controller.
#include <QDateTime>
#include <QString>
#include <string>

#include "protocol/settings_image.h"

namespace config {

inline constexpr int kBackupsKept = 20;

// $XDG_DATA_HOME/orvane/backups, or ~/.local/share/orvane/backups when XDG_DATA_HOME is
// unset or relative; empty when neither gives a folder.
QString BackupRoot();

struct BackupResult {
  bool ok = false;
  QString path;       // the file written
  std::string error;  // why nothing was written
};

// Saves the whole configuration of `memory` (the connected controller's) and removes the
// oldest backups of the same controller beyond kBackupsKept.
BackupResult SaveAutoBackup(const protocol::ControllerMemory& memory,
                            const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace config
