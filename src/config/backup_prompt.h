#pragma once
// The window's side of automatic backups: what the utility does before it erases a
// connected controller's configuration (factory reset, firmware upload).
#include <QString>
#include <cstdint>

#include "config/second_read.h"
#include "protocol/settings_image.h"

class QWidget;

namespace config {

struct BackupDecision {
  bool go_on = false;  // false: the user chose to stop, or the controller could not be read again
  QString path;        // the backup written; empty when none could be
  QString status;      // for the status line: the file, or why there is none
};

class BackupPrompt {
 public:
  // `memory` is the proxy's; `sender` its way to the controller.
  BackupPrompt(QWidget* parent, protocol::FrameSender& sender, protocol::ControllerMemory& memory);

  // Reads the controller a second time and waits here for it (user input held back
  // meanwhile); two reads that disagree, or no answer, stop the operation with a message.
  // Then saves the configuration as an automatic backup; when that fails the user is
  // asked (Yes/No) whether to go on without one. `retries`: the link's, for the wait.
  BackupDecision BeforeErasing(std::uint32_t retries);

  // From the proxy's owner window: RWM_ORVANE__RXDATA and RWM_ORVANE__RXTIMEOUT.
  void OnReply(int code) { read_.OnReply(code); }
  void OnTimeout(int code) { read_.OnTimeout(code); }

 private:
  QWidget* parent_;
  protocol::ControllerMemory& memory_;
  SecondRead read_;
};

}  // namespace config
