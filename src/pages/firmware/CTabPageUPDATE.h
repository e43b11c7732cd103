#pragma once
// The firmware update page (tab 4): the connected controller's firmware version, the
// choice and check of a firmware file, and its upload into the controller's boot loader
// over the serial link. firmware::UploadDriver runs the upload; this page starts and
// stops it and shows what it reports.
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "firmware/CAtmegaFw.h"
#include "firmware/firmware_upload.h"
#include "firmware/upload_driver.h"
#include "ui/template_dialog.h"

class CProgTextCtrl;

class CMainDoc;
namespace session {
class ControllerSession;
}

class CTabPageUPDATE : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // Under the utility's key in the settings store: the folder the last file came from.
  static constexpr char kFolderValue[] = "FirmwareFolder";
  // The status line shows bytes and time left at most this often.
  static constexpr std::chrono::milliseconds kStatusEvery{250};

  // Shows and edits `document`, which outlives the page.
  explicit CTabPageUPDATE(CMainDoc& document, QWidget* parent = nullptr);
  ~CTabPageUPDATE() override;

  // The version line, then the file controls as the connection allows.
  void UpdateFromImage();
  // Sets the texts, then the version line again (its text is a format).
  void ApplyLanguage();
  // The version line: the product and the four version bytes while a controller is
  // connected, empty otherwise.
  void ShowFirmwareVersion();

  // Loads and checks the file and shows the result; returns the records' size, 0 when the
  // file is not a firmware file.
  std::uint32_t LoadAndShow(const QString& path);

  // Nonzero while an upload runs.
  bool UploadMode() const { return upload_mode_; }
  // The serial port went away: a running upload stops and says so, before the form goes
  // on to end the connection.
  void OnPortLost();
  // The Stop button: the record in flight is still awaited, then no other goes out.
  void RequestStop();
  // An upload ended unfinished: the controller waits in its boot loader, so the next
  // start goes straight to it, without the backup of a configuration that is not there.
  bool BootLoaderWaiting() const { return boot_loader_waiting_; }

  // The session an upload holds while it runs (the window's); none in a page on its own.
  void UseSession(session::ControllerSession* session) { session_ = session; }
  // Asked just before an upload starts; false cancels it (nothing is sent).
  using BeforeUploadHook = std::function<bool()>;
  void SetBeforeUploadHook(BeforeUploadHook hook) { before_upload_ = std::move(hook); }
  // Tests shorten the boot loader watchdog's period (250 ms) with this.
  void SetWatchdogPeriod(std::chrono::milliseconds period) { watchdog_period_ = period; }

  CProgTextCtrl* Progress() const;
  const CAtmegaFw& File() const { return file_; }
  // The running or last upload; null before the first.
  const firmware::FirmwareUpload* Upload() const { return upload_ ? &upload_->Upload() : nullptr; }

 signals:
  // Every record was acknowledged: the controller restarts, so the connection ends.
  void DisconnectRequested();
  // Bytes sent of the total and the time left; empty when the upload ended.
  void StatusText(const QString& text);
  // A note that stays while the state lasts, given as its language key so that it can be
  // shown again in another language.
  void StatusNote(const char* key);

 protected:
  void OnCommand(int id, ui::Notification code) override;

 private:
  void OnBrowse();
  void OnUpgrade();
  void OnUploadEnd(const firmware::UploadEnd& end);
  void ShowProgress(const firmware::UploadProgress& progress);
  void Finish();
  // The line over the progress bar, in the chosen language, for the page's state.
  void ShowStateText();
  void EnableFileControls(bool enable);
  void EnableUploadButtons();

  CMainDoc& document_;
  session::ControllerSession* session_ = nullptr;
  CAtmegaFw file_;
  std::unique_ptr<firmware::UploadDriver> upload_;
  bool upload_mode_ = false;
  bool boot_loader_waiting_ = false;
  std::chrono::milliseconds watchdog_period_ = firmware::kWatchdogPeriod;
  std::chrono::steady_clock::time_point last_status_{};
  BeforeUploadHook before_upload_;
};
