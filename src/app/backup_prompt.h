#pragma once
// The window's side of automatic backups: what the utility does before it erases a
// connected controller's configuration (factory reset, firmware upload). It asks with
// message boxes, so it lives with the window; the backup itself is config/'s.
#include <QString>

#include "config/second_read.h"

class COrvaneProc;
class QWidget;

namespace app {

struct BackupDecision {
  bool go_on = false;  // false: the user chose to stop, or the controller could not be read again
  QString path;        // the backup written; empty when none could be
  QString status;      // for the status line: the file, or why there is none
};

class BackupPrompt {
 public:
  BackupPrompt(QWidget* parent, COrvaneProc& proxy);

  // Reads the controller a second time and waits here for it (user input held back
  // meanwhile); two reads that disagree, or no answer, stop the operation with a message.
  // Then saves the configuration as an automatic backup; when that fails the user is
  // asked (Yes/No) whether to go on without one.
  BackupDecision BeforeErasing();

  // From the proxy's owner window: RWM_ORVANE__RXDATA and RWM_ORVANE__RXTIMEOUT.
  void OnReply(int code) { read_.OnReply(code); }
  void OnTimeout(int code) { read_.OnTimeout(code); }

 private:
  QWidget* parent_;
  COrvaneProc& proxy_;
  config::SecondRead read_;
};

}  // namespace app
