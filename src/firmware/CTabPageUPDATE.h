#pragma once
// The firmware update page (tab 4): the connected controller's firmware version, the
// choice and check of a firmware file, and its upload into the controller's boot loader
// over the serial link. The upload steps live in firmware::FirmwareUpload; this page
// starts them, feeds them the boot loader's bytes and shows their progress.
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "firmware/CAtmegaFw.h"
#include "firmware/firmware_upload.h"
#include "platform/message_target.h"
#include "ui/template_dialog.h"

class CProgTextCtrl;

class CMainDoc;

class CTabPageUPDATE : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr int kWatchdogTimerId = 10010;
  // Under the utility's key in the settings store: the folder the last file came from.
  static constexpr char kFolderValue[] = "FirmwareFolder";
  // The status line shows bytes and time left at most this often.
  static constexpr std::chrono::milliseconds kStatusEvery{250};

  // RWM_ATMEGAFW__RXDATA: wParam 0, lParam one byte from the boot loader.
  static platform::MessageId RxDataMessage();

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

  // Nonzero while an upload runs: the main form then posts every received byte here.
  std::uint32_t UploadMode() const { return upload_mode_; }
  platform::WindowHandle Handle() const { return target_.Handle(); }
  // The serial port went away: a running upload stops and says so.
  void OnPortLost();
  // The Stop button: the record in flight is still awaited, then no other goes out.
  void RequestStop();
  // An upload ended unfinished: the controller waits in its boot loader, so the next
  // start goes straight to it, without the backup of a configuration that is not there.
  bool BootLoaderWaiting() const { return boot_loader_waiting_; }

  // Asked just before an upload starts; false cancels it (nothing is sent).
  using BeforeUploadHook = std::function<bool()>;
  void SetBeforeUploadHook(BeforeUploadHook hook) { before_upload_ = std::move(hook); }
  // Tests shorten the boot loader watchdog's period (250 ms) with this.
  void SetWatchdogPeriod(std::chrono::milliseconds period) { watchdog_period_ = period; }

  CProgTextCtrl* Progress() const;
  const CAtmegaFw& File() const { return file_; }
  // The running or last upload; null before the first.
  const firmware::FirmwareUpload* Upload() const { return upload_.get(); }

 signals:
  // On while an upload runs: the main form takes its own controls out of the user's reach.
  void UploadModeChanged(bool on);
  // Every record was acknowledged: the controller restarts, so the connection ends.
  void DisconnectRequested();
  // Bytes sent of the total and the time left; empty when the upload ended.
  void StatusText(const QString& text);

 protected:
  void OnCommand(int id, ui::Notification code) override;
  void OnTimer(int id) override;

 private:
  platform::LResult OnMessage(platform::MessageId message, platform::WParam w, platform::LParam l);
  void OnBrowse();
  void OnUpgrade();
  void OnBootLoaderByte(std::uint8_t byte);
  void AfterStep(firmware::UploadState state);
  void ShowProgress();
  void Finish();
  void EnableFileControls(bool enable);
  void EnableUploadButtons();

  CMainDoc& document_;
  platform::MessageTarget target_;
  CAtmegaFw file_;
  std::unique_ptr<firmware::FirmwareUpload> upload_;
  std::uint32_t upload_mode_ = 0;
  bool stop_requested_ = false;
  bool boot_loader_waiting_ = false;
  std::chrono::milliseconds watchdog_period_ = firmware::kWatchdogPeriod;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point last_status_{};
  BeforeUploadHook before_upload_;
};
