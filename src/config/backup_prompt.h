#pragma once
// The window's side of automatic backups: what the utility does before it erases a
// connected controller's configuration (factory reset, firmware upload).
#include <QString>

#include "protocol/settings_image.h"

class QWidget;

namespace config {

struct BackupDecision {
  bool go_on = false;  // false: the user chose to stop
  QString path;        // the backup written; empty when none could be
  QString status;      // for the status line: the file, or why there is none
};

// Saves the configuration of `memory` as an automatic backup. When that fails the user
// is asked (Yes/No) whether to go on without one.
BackupDecision BackupBeforeErasing(QWidget* parent, const protocol::ControllerMemory& memory);

}  // namespace config
