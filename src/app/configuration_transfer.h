#pragma once
// The main form's buttons 1031 and 1032: the connected controller's whole configuration
// saved to a file, and a file put back after a preview, restored and verified.
#include <QString>
#include <functional>
#include <memory>

#include "config/configuration_file.h"
#include "config/configuration_restore.h"

class COrvaneProc;
class QWidget;

class ConfigurationTransfer {
 public:
  struct Hooks {
    std::function<void(const QString&)> status;  // a message for the status line
    std::function<void(bool)> busy;              // true while a restore runs
    std::function<void()> refresh_pages;         // the image changed: show it again
  };

  ConfigurationTransfer(QWidget* parent, COrvaneProc& proxy, Hooks hooks);
  ~ConfigurationTransfer();

  // Button 1031: a save dialog, then the file.
  void Export();
  // Button 1032: an open dialog, the preview, then the restore of the checked settings.
  void Import();
  // The preview and the restore of a configuration already read (a file edited without
  // the controller).
  void Apply(const config::Configuration& file);

  // From the proxy's owner window: RWM_ORVANE__RXDATA and RWM_ORVANE__RXTIMEOUT.
  void OnReply(int code);
  void OnTimeout(int code);

  bool IsRestoring() const { return restore_.IsRunning(); }
  // The Stop button: no write after the one in flight; the report then says what was
  // written and what was not.
  void Stop();
  // The connection is gone: stop waiting for a restore's answers.
  void Cancel();

  // "Room_101_20261215.json", or by the MAC when the projector has no name.
  static QString DefaultFileName(const config::Image& image, const QDate& date);

 private:
  void OnRestored(const config::RestoreReport& report);
  void OnStopped(const config::RestoreReport& report);
  void ShowError(std::string_view key, const std::string& detail);

  QWidget* parent_;
  COrvaneProc& proxy_;
  Hooks hooks_;
  config::ConfigurationRestore restore_;
};
