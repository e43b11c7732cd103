#pragma once
// One firmware upload over the proxy's serial link, run on the caller's thread and event
// loop. The window's update page and `orvane flash` both start it and only show what it
// reports. While it runs it holds the link's one byte sink, so every byte the boot loader
// sends comes here, one by one and in order, and is answered with the next record at
// once. It times the boot loader with the watchdog, notices a serial device that went
// away, and reports the end once.
//
//   firmware::UploadDriver upload(proxy, file);
//   upload.SetProgressCallback([&](const firmware::UploadProgress& p) { ...show p... });
//   upload.SetEndCallback([&](const firmware::UploadEnd& end) { ...tell how it ended... });
//   if (upload.Start() != firmware::UploadState::kRunning) { ...nothing was sent to flash... }
//
// Progress is reported as each record goes out, inside the port's hand-over of received
// bytes: its callback only shows. The end is reported from the driver's own turn of the
// event loop (so the caller may close the port then), or inside Stop / OnPortLost when
// those end the upload. The end callback may run a nested event loop (a message box) but
// must not destroy the driver.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "firmware/CAtmegaFw.h"
#include "firmware/firmware_upload.h"
#include "platform/message_target.h"

class COrvaneProc;

namespace firmware {

struct UploadEnd {
  UploadState state = UploadState::kIdle;  // kCompleted, or why it stopped
  // The serial device went away: kStopped, or kWriteFailed when a record met it first.
  bool port_lost = false;
  // The start command went out and the upload did not complete: the controller waits in
  // its boot loader, and only an upload without the configuration read first reaches it.
  bool boot_loader_waiting = false;
};

class UploadDriver {
 public:
  // The watchdog's timer on the driver's own message target.
  static constexpr unsigned kWatchdogTimerId = 10010;

  using ProgressCallback = std::function<void(const UploadProgress&)>;
  using EndCallback = std::function<void(const UploadEnd&)>;

  // `file` must stay loaded and untouched, and `proxy` alive, for the driver's life.
  UploadDriver(COrvaneProc& proxy, CAtmegaFw& file);
  // Gives the byte sink back if the upload still holds it.
  ~UploadDriver();
  UploadDriver(const UploadDriver&) = delete;
  UploadDriver& operator=(const UploadDriver&) = delete;

  // After each record that went out whole.
  void SetProgressCallback(ProgressCallback callback) { on_progress_ = std::move(callback); }
  // Once, when a started upload ends.
  void SetEndCallback(EndCallback callback) { on_end_ = std::move(callback); }
  // Before Start; kWatchdogPeriod unless a test shortens it.
  void SetWatchdogPeriod(std::chrono::milliseconds period) { watchdog_period_ = period; }

  // Claims the byte sink, writes the start command and starts the watchdog: kRunning.
  // kStartNotWritten when there is no open serial link or the command did not go out
  // whole; nothing is held then and no end is reported. Only once per driver.
  UploadState Start();
  // The answer to the record in flight ends the upload instead of asking for the next
  // one; a boot loader that no longer answers is ended by the watchdog as always.
  void RequestStop();
  // Ends a running upload at once (kStopped), reporting the end before it returns.
  void Stop();
  // The serial device went away. The driver sees that itself at the next watchdog tick;
  // an owner that hears it first calls this, so the end is reported before it goes on.
  void OnPortLost();

  // Started and its end not yet reported.
  bool Running() const { return upload_.Running() || pending_ != Pending::kNone; }
  bool StopRequested() const { return stop_requested_; }
  UploadState State() const { return upload_.State(); }
  const UploadProgress& Progress() const { return upload_.Progress(); }
  const FirmwareUpload& Upload() const { return upload_; }
  // Time left at the rate since Start; nullopt before the first record went out.
  std::optional<std::chrono::seconds> TimeLeft() const;

 private:
  // An upload that ended and whose end is still to be told.
  enum class Pending {
    kNone,
    kNextTurn,  // told from the driver's next turn of the event loop
    kNextTick,  // a record was not written: the next tick tells whether the port went away
  };

  platform::LResult OnMessage(platform::MessageId message, platform::WParam w, platform::LParam l);
  void OnBootLoaderBytes(const std::uint8_t* bytes, std::size_t n);
  void OnWatchdog();
  bool LinkLost() const;
  void Ended(UploadState state);
  void Report(UploadState state, bool port_lost);
  void ReportPending(bool port_lost);
  void Release();

  COrvaneProc& proxy_;
  FirmwareUpload upload_;
  platform::MessageTarget target_;
  ProgressCallback on_progress_;
  EndCallback on_end_;
  std::chrono::milliseconds watchdog_period_ = kWatchdogPeriod;
  std::chrono::steady_clock::time_point started_{};
  bool stop_requested_ = false;
  bool sink_claimed_ = false;
  Pending pending_ = Pending::kNone;
};

}  // namespace firmware
