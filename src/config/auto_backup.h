#pragma once
// Automatic backups, made before anything that erases a controller's configuration
// (factory reset, firmware upload): $XDG_DATA_HOME/orvane/backups/<MAC>/<UTC time>.json,
// the newest kBackupsKept kept per controller. Each is read back and parsed before it is
// reported as saved.
#include <QDateTime>
#include <QString>
#include <string>

#include "protocol/settings_image.h"

namespace config {

inline constexpr int kBackupsKept = 20;

// $XDG_DATA_HOME/orvane/backups, or ~/.local/share/orvane/backups when XDG_DATA_HOME is
// unset or relative; empty when no home folder is known either.
QString BackupRoot();

struct BackupResult {
  bool ok = false;
  QString path;       // the file written
  std::string error;  // why nothing was written
};

// Saves the whole configuration of `memory` (the connected controller's), reads it back,
// then removes the oldest backups of the same controller beyond kBackupsKept, oldest
// modification time first. Only files named as this program names its backups are
// removed, never the one just written; one whose name or modification time lies in the
// future, an empty or an unreadable one is never removed and does not count.
BackupResult SaveAutoBackup(const protocol::ControllerMemory& memory,
                            const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace config
