#pragma once
// The upload of a firmware file into the controller's boot loader, without widgets or
// ports: the window's update page and the command-line tool both drive it.
//
//   FE C0 40 FD  -> start command, written once by Start()
//   <- any byte  -> the first record (whatever the byte is)
//   <- 0x11      -> the next record
//   <- other     -> the current record again; the fifth refusal of one record stops
//   no byte for more than kWatchdogLimit watchdog periods -> stops
//
// The caller owns the transport: it hands every byte the boot loader sends to OnByte, in
// order and one by one, calls OnWatchdogTick every kWatchdogPeriod, and stops when the
// state is no longer kRunning. Everything runs on the caller's thread. UploadDriver
// (upload_driver.h) does that over the proxy's serial link for the window and the tool.
//
//   CAtmegaFw file;                    // loaded and checked
//   firmware::FirmwareUpload upload(file, [&](const std::uint8_t* p, std::uint32_t n) {
//     return port.Write(p, n);         // bytes the port took
//   });
//   if (upload.Start() == firmware::UploadState::kRunning) { ... OnByte / OnWatchdogTick ... }
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "firmware/CAtmegaFw.h"

namespace firmware {

inline constexpr std::uint8_t kStartCommand[4] = {0xFE, 0xC0, 0x40, 0xFD};
inline constexpr std::uint8_t kAcknowledge = 0x11;
inline constexpr std::chrono::milliseconds kWatchdogPeriod{250};
// Ticks without a byte that are still tolerated: the 41st (about 10.25 s) stops.
inline constexpr int kWatchdogLimit = 40;
// A short pause before each record, so a boot loader that has just answered is ready.
inline constexpr std::chrono::milliseconds kRecordPause{1};

enum class UploadState {
  kIdle,             // not started
  kRunning,          // waiting for the boot loader's next byte
  kCompleted,        // every record acknowledged
  kStartNotWritten,  // the start command did not go out whole: nothing was sent to flash
  kTooManyResends,   // one record was refused five times
  kSilent,           // the boot loader stopped answering (watchdog)
  kWriteFailed,      // a record did not go out whole
  kStopped,          // stopped by the caller (port lost, user quit)
};

// Bytes for the line; returns how many the port took (all of them, or the write failed).
using ByteWriter = std::function<std::uint32_t(const std::uint8_t* bytes, std::uint32_t n)>;

struct UploadProgress {
  std::uint32_t bytes_sent = 0;    // file bytes up to the end of the latest record written
  std::uint32_t total = 0;         // file bytes of all records (the trailer is not sent)
  std::uint32_t record_offset = 0; // start of the latest record written
  std::uint32_t records_written = 0;  // resends included
  std::uint32_t resends = 0;
  std::uint64_t line_bytes = 0;    // every byte written: start command and records
};

class FirmwareUpload {
 public:
  // `file` must stay loaded and untouched for the upload's life.
  FirmwareUpload(CAtmegaFw& file, ByteWriter write);

  // Writes the start command. kRunning when all four bytes went out, else
  // kStartNotWritten. Only from kIdle; otherwise the state is returned unchanged.
  UploadState Start();
  // One byte from the boot loader: the next record, or the current one again.
  UploadState OnByte(std::uint8_t byte);
  // One watchdog period has passed.
  UploadState OnWatchdogTick();
  // Ends a running upload from outside with the given reason (kStopped normally).
  void Stop(UploadState reason = UploadState::kStopped);
  // The pause before each record (kRecordPause); 0 for tools that feed it without a line.
  void SetRecordPause(std::chrono::milliseconds pause) { record_pause_ = pause; }

  UploadState State() const { return state_; }
  bool Running() const { return state_ == UploadState::kRunning; }
  // A finished upload that did not complete: the controller may wait in its boot loader.
  bool Failed() const;
  const UploadProgress& Progress() const { return progress_; }
  int WatchdogCount() const { return watchdog_; }

 private:
  UploadState Finish(UploadState state);

  CAtmegaFw& file_;
  ByteWriter write_;
  UploadState state_ = UploadState::kIdle;
  int watchdog_ = 0;
  std::chrono::milliseconds record_pause_ = kRecordPause;
  UploadProgress progress_;
};

// A short English name of the state, for logs and the command-line tool.
std::string_view UploadStateName(UploadState state);

}  // namespace firmware
